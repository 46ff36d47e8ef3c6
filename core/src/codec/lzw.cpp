#include "codec/lzw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace vantrel::codec::lzw {
namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEod = 257;
constexpr unsigned kFirstFree = 258;
constexpr unsigned kTableSize = 4096;  // 12-bit codes

struct Entry {
  std::uint16_t prefix;  // code of the string without its last byte
  std::uint16_t length;  // bytes in the string (at most kTableSize)
  std::uint8_t last;     // last byte of the string
  std::uint8_t first;    // first byte of the string
};

// MSB-first bit reader over the whole input.
class BitReader {
 public:
  explicit BitReader(std::string_view d)
      : p_(reinterpret_cast<const std::uint8_t*>(d.data())), end_(p_ + d.size()) {}

  // False when fewer than `width` bits remain.
  bool read(unsigned width, unsigned& code) {
    while (nbits_ < width) {
      if (p_ == end_) return false;
      acc_ = (acc_ << 8) | *p_++;
      nbits_ += 8;
    }
    nbits_ -= width;
    code = static_cast<unsigned>((acc_ >> nbits_) & ((1u << width) - 1));
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::uint64_t acc_ = 0;
  unsigned nbits_ = 0;
};

}  // namespace

std::string lzwdecode_with_earlychange(std::string_view data, std::int32_t early_change,
                                       std::size_t max_output) {
  const unsigned early = early_change != 0 ? 1 : 0;
  auto table = std::make_unique<std::array<Entry, kTableSize>>();
  for (unsigned i = 0; i < 256; ++i) {
    (*table)[i] = Entry{0, 1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
  }

  std::string out;
  // Typical ratios stay well under 4:1; the input backs this reservation.
  out.reserve(std::min<std::size_t>(max_output, data.size() * 3));
  BitReader bits(data);
  unsigned next = kFirstFree;
  unsigned width = 9;
  int prev = -1;  // previous code, -1 right after a clear

  unsigned code = 0;
  while (out.size() < max_output && bits.read(width, code)) {
    if (code == kClear) {
      next = kFirstFree;
      width = 9;
      prev = -1;
      continue;
    }
    if (code == kEod) break;

    std::uint8_t first;
    std::size_t len;
    if (prev < 0) {
      if (code >= 256) break;  // no string yet to refer to
      first = static_cast<std::uint8_t>(code);
      len = 1;
    } else if (code < next) {
      first = (*table)[code].first;
      len = (*table)[code].length;
    } else if (code == next && next < kTableSize) {
      // The string being defined: previous string plus its own first byte.
      first = (*table)[prev].first;
      len = std::size_t{(*table)[prev].length} + 1;
    } else {
      break;  // above the next free entry
    }

    if (prev >= 0 && next < kTableSize) {
      const Entry& p = (*table)[prev];
      (*table)[next] = Entry{static_cast<std::uint16_t>(prev), static_cast<std::uint16_t>(p.length + 1),
                             first, p.first};
      ++next;
      if (next + early >= (1u << width) && width < 12) ++width;
    }

    // Write the string of `code` (now always in the table) backwards.
    const std::size_t pos = out.size();
    const std::size_t keep = std::min(len, max_output - pos);
    out.resize(pos + keep);
    unsigned c = code;
    for (std::size_t i = len; i-- > 0;) {
      const Entry& e = (*table)[c];
      if (i < keep) out[pos + i] = static_cast<char>(e.last);
      c = e.prefix;
    }
    prev = static_cast<int>(code);
  }
  return out;
}

std::string lzwdecode(std::string_view data, std::size_t max_output) {
  return lzwdecode_with_earlychange(data, 1, max_output);
}

}  // namespace vantrel::codec::lzw
