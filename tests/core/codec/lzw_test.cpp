#include "codec/lzw.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "test_util.h"

namespace vantrel::codec {
namespace {

// An LZW encoder written from the encoder's side of the width rules, as an
// oracle: with early change the first 10-bit code follows the creation of
// entry 511 (11 bits after 1023, 12 after 2047); without, a code widens only
// once the largest code it could be needs the extra bit.
class Encoder {
 public:
  Encoder(bool early, bool clear_when_full) : early_(early), clear_when_full_(clear_when_full) {}

  std::string encode(const std::string& data) {
    reset();
    put(256);
    int w = -1;
    for (unsigned char c : data) {
      if (w < 0) {
        w = c;
        continue;
      }
      auto it = dict_.find({w, c});
      if (it != dict_.end()) {
        w = it->second;
        continue;
      }
      put(w);
      if (next_ < 4096) dict_[{w, c}] = next_++;
      if (clear_when_full_ && next_ >= (early_ ? 4094 : 4096)) {
        put(256);
        reset();
      }
      w = c;
    }
    if (w >= 0) put(w);
    put(257);
    if (nbits_ > 0) out_.push_back(static_cast<char>(acc_ << (8 - nbits_)));
    return out_;
  }

 private:
  void reset() {
    dict_.clear();
    next_ = 258;
  }
  unsigned width() const {
    unsigned w = 9;
    const unsigned top = early_ ? next_ : next_ - 1;  // largest value that must fit
    while (w < 12 && top >= (1u << w)) ++w;
    return w;
  }
  void put(unsigned code) {
    const unsigned w = width();
    acc_ = (acc_ << w) | code;
    nbits_ += w;
    while (nbits_ >= 8) {
      nbits_ -= 8;
      out_.push_back(static_cast<char>(acc_ >> nbits_));
    }
    acc_ &= (1u << nbits_) - 1;
  }

  bool early_, clear_when_full_;
  std::map<std::pair<int, int>, int> dict_;
  unsigned next_ = 258;
  std::string out_;
  std::uint32_t acc_ = 0;
  unsigned nbits_ = 0;
};

std::string sample_text(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  const char* words[] = {"stream", "endstream", " ", "obj", "\n", "0 0 1 rg", "BT", "/F1 12 Tf", "ET"};
  std::string s;
  while (s.size() < n) {
    if (rng() % 5 == 0) {
      s.push_back(static_cast<char>(rng()));
    } else {
      s += words[rng() % 9];
    }
  }
  s.resize(n);
  return s;
}

TEST(Lzw, StandardExample) {
  // The filter's example in the PDF standard (early change).
  EXPECT_EQ(lzw::lzwdecode(bytes_of({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01})), "-----A---B");
}

TEST(Lzw, DecodesLibtiffOutput) {
  // An encoder other than ours: libtiff switches widths one code early and
  // clears its table when full (fixture made by tools/gen_codec_fixtures.py).
  const std::string in = read_fixture("lzw_libtiff.in");
  const std::string want = read_fixture("lzw_libtiff.out");
  ASSERT_EQ(want.size(), 24000u);
  EXPECT_TRUE(lzw::lzwdecode(in) == want);
  EXPECT_FALSE(lzw::lzwdecode_with_earlychange(in, 0) == want);
}

TEST(Lzw, RoundTripsBothWidthRules) {
  // Long enough to pass entries 511, 1023 and 2047 and to fill the table,
  // with the encoder either clearing it or going on with a full table.
  for (std::size_t n : {std::size_t{100}, std::size_t{5000}, std::size_t{60000}}) {
    const std::string data = sample_text(n, static_cast<unsigned>(n));
    for (bool clear : {true, false}) {
      const std::string early = Encoder(true, clear).encode(data);
      const std::string late = Encoder(false, clear).encode(data);
      EXPECT_EQ(lzw::lzwdecode(early), data) << n;
      for (int ec : {1, 2, -1}) EXPECT_EQ(lzw::lzwdecode_with_earlychange(early, ec), data) << n << " " << ec;
      EXPECT_EQ(lzw::lzwdecode_with_earlychange(late, 0), data) << n;
      if (n > 1000) {
        EXPECT_NE(lzw::lzwdecode_with_earlychange(late, 1), data) << n;
      }
    }
  }
}

TEST(Lzw, StopsEarly) {
  const std::string data = sample_text(3000, 3);
  const std::string enc = Encoder(true, true).encode(data);
  EXPECT_EQ(lzw::lzwdecode(""), "");
  // Bytes after the end-of-data code are not read.
  EXPECT_EQ(lzw::lzwdecode(enc + "\xff\xff\x00garbage"), data);
  // A stream cut off in the middle gives the bytes of the codes before the cut.
  const std::string cut = lzw::lzwdecode(enc.substr(0, enc.size() / 2));
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(cut.size(), data.size());
  EXPECT_EQ(data.substr(0, cut.size()), cut);
  // Clear, 'A', then 300 (above the next free entry 258): stops after "A".
  // 9-bit codes 256, 65, 300 packed MSB first.
  EXPECT_EQ(lzw::lzwdecode(bytes_of({0x80, 0x10, 0x65, 0x80})), "A");
  // A first code that refers to the table before anything is in it.
  EXPECT_EQ(lzw::lzwdecode(bytes_of({0x81, 0x00})), "");
}

TEST(Lzw, BombStopsAtTheCap) {
  const std::string zeros(1 << 20, '\0');
  const std::string enc = Encoder(true, true).encode(zeros);
  ASSERT_LT(enc.size(), 20000u);
  EXPECT_EQ(lzw::lzwdecode(enc), zeros);
  EXPECT_EQ(lzw::lzwdecode(enc, 1000), std::string(1000, '\0'));
  EXPECT_EQ(lzw::lzwdecode(enc, 0), "");
}

}  // namespace
}  // namespace vantrel::codec
