#include "codec/ascii85.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace vantrel::codec::ascii85 {
namespace {

bool in_a85_alphabet(std::uint8_t c) { return c >= '!' && c <= 'u'; }

// Hex digit value, or 0xFF for every other byte; built once.
const std::array<std::uint8_t, 256>& hex_values() {
  static const auto* t = [] {
    auto* a = new std::array<std::uint8_t, 256>;
    a->fill(0xFF);
    for (int i = 0; i < 10; ++i) (*a)['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
      (*a)['a' + i] = static_cast<std::uint8_t>(10 + i);
      (*a)['A' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return a;
  }();
  return *t;
}

// An output buffer written through an index, grown by doubling up to the cap.
class Output {
 public:
  Output(std::size_t estimate, std::size_t max_output) : max_(max_output) {
    buf_.resize(std::min(estimate, max_output));
  }
  bool full() const { return pos_ >= max_; }
  // Appends up to n bytes of b (fewer at the cap).
  void put(const std::uint8_t* b, std::size_t n) {
    n = std::min(n, max_ - pos_);
    if (buf_.size() - pos_ < n) buf_.resize(std::min(max_, std::max(buf_.size() * 2, pos_ + n)));
    std::memcpy(buf_.data() + pos_, b, n);
    pos_ += n;
  }
  std::string take() {
    buf_.resize(pos_);
    return std::move(buf_);
  }

 private:
  std::string buf_;
  std::size_t pos_ = 0;
  std::size_t max_;
};

// Collects the cleaned characters five at a time and writes their groups.
class GroupWriter {
 public:
  explicit GroupWriter(Output& out) : out_(out) {}

  // `digit` is the character's code minus 33 (0..84).
  void push(std::uint32_t digit) {
    value_ = value_ * 85 + digit;  // modulo 2^32 by unsigned wrap-around
    if (++count_ == 5) {
      emit(4);
      value_ = 0;
      count_ = 0;
    }
  }

  // Between groups, five characters of the alphabet in a row make one group.
  bool try_whole_group(const std::uint8_t* c) {
    if (count_ != 0) return false;
    std::uint32_t v = 0;
    for (int k = 0; k < 5; ++k) {
      if (!in_a85_alphabet(c[k])) return false;
      v = v * 85 + (c[k] - 33u);
    }
    value_ = v;
    emit(4);
    value_ = 0;
    return true;
  }

  // Pads a final group of k characters with "u" and writes k - 1 bytes.
  void finish() {
    if (count_ == 0) return;
    const int k = count_;
    for (int i = k; i < 5; ++i) value_ = value_ * 85 + 84;
    emit(k - 1);
    count_ = 0;
  }

 private:
  void emit(int n) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value_ >> 24), static_cast<std::uint8_t>(value_ >> 16),
                               static_cast<std::uint8_t>(value_ >> 8), static_cast<std::uint8_t>(value_)};
    out_.put(b, static_cast<std::size_t>(n));
  }

  Output& out_;
  std::uint32_t value_ = 0;
  int count_ = 0;
};

}  // namespace

std::string ascii85decode(std::string_view data, std::size_t max_output) {
  if (data.size() >= 2 && data[0] == '<' && data[1] == '~') data.remove_prefix(2);
  if (auto t = data.find('~'); t != std::string_view::npos) data = data.substr(0, t);

  // Estimate without "z" groups; they grow the buffer when present.
  Output out(data.size() / 5 * 4 + 4, max_output);
  GroupWriter w(out);
  const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
  const std::size_t n = data.size();
  std::size_t i = 0;
  while (i < n && !out.full()) {
    // Fast path: whole groups of five characters of the alphabet.
    if (n - i >= 5 && w.try_whole_group(p + i)) {
      i += 5;
      continue;
    }
    const std::uint8_t c = p[i++];
    if (in_a85_alphabet(c)) {
      w.push(c - 33u);
    } else if (c == 'z') {
      for (int k = 0; k < 5; ++k) w.push(0);
    }
  }
  if (!out.full()) w.finish();
  return out.take();
}

std::string asciihexdecode(std::string_view data, std::size_t max_output) {
  const auto& hv = hex_values();
  // At most one byte per two input bytes, plus a padded last nibble.
  std::string out(std::min(max_output, data.size() / 2 + 1), '\0');
  std::size_t pos = 0;
  const std::size_t limit = out.size();
  const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
  const std::size_t n = data.size();
  int held = -1;  // the first nibble of a pair, when one is waiting
  std::size_t i = 0;
  while (i < n && pos < limit) {
    // Fast path: two digits make a byte when no nibble is held.
    if (held < 0 && n - i >= 2) {
      const std::uint8_t hi = hv[p[i]], lo = hv[p[i + 1]];
      if ((hi | lo) < 16) {
        out[pos++] = static_cast<char>(hi << 4 | lo);
        i += 2;
        continue;
      }
    }
    const std::uint8_t c = p[i++];
    if (c == '>') break;
    const std::uint8_t v = hv[c];
    if (v == 0xFF) continue;
    if (held < 0) {
      held = v;
    } else {
      out[pos++] = static_cast<char>(held << 4 | v);
      held = -1;
    }
  }
  if (held >= 0 && pos < limit) out[pos++] = static_cast<char>(held << 4);
  out.resize(pos);
  return out;
}

}  // namespace vantrel::codec::ascii85
