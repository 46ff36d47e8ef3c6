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

// A table entry's string is always a stretch of the output already written:
// the previous code's string followed by the first byte of the next one,
// which the decoder writes right behind it.
struct Entry {
  std::size_t offset;
  std::size_t length;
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

  // Written through `pos`; grown by doubling, never past the cap. Typical
  // ratios stay well under 4:1, and the input backs the first reservation.
  std::string out(std::min<std::size_t>(max_output, data.size() * 3 + 16), '\0');
  std::size_t pos = 0;
  BitReader bits(data);
  unsigned next = kFirstFree;
  unsigned width = 9;
  bool have_prev = false;  // false right after a clear
  Entry prev{0, 0};        // where the previous code's string was written

  unsigned code = 0;
  while (pos < max_output && bits.read(width, code)) {
    if (code == kClear) {
      next = kFirstFree;
      width = 9;
      have_prev = false;
      continue;
    }
    if (code == kEod) break;

    // The string of this code: a literal byte, a stretch of earlier output,
    // or (the code being defined right now) the previous string plus its own
    // first byte.
    std::size_t len;
    if (code < 256) {
      len = 1;
    } else if (!have_prev) {
      break;  // no string yet to refer to
    } else if (code < next) {
      len = (*table)[code].length;
    } else if (code == next && next < kTableSize) {
      len = prev.length + 1;
    } else {
      break;  // above the next free entry
    }

    if (out.size() - pos < len && out.size() < max_output) {
      out.resize(std::min(max_output, std::max(out.size() * 2, pos + len)));
    }
    const std::size_t keep = std::min(len, max_output - pos);
    char* dst = out.data() + pos;
    if (code < 256) {
      *dst = static_cast<char>(code);
    } else if (code < next) {
      std::memcpy(dst, out.data() + (*table)[code].offset, keep);
    } else {
      // prev ends exactly at pos, so the stretches do not overlap.
      const std::size_t head = std::min(prev.length, keep);
      std::memcpy(dst, out.data() + prev.offset, head);
      if (keep > head) dst[head] = out[prev.offset];
    }

    if (have_prev && next < kTableSize) {
      (*table)[next] = Entry{prev.offset, prev.length + 1};
      ++next;
      if (next + early >= (1u << width) && width < 12) ++width;
    }
    prev = Entry{pos, len};
    have_prev = true;
    pos += keep;
  }
  out.resize(pos);
  return out;
}

std::string lzwdecode(std::string_view data, std::size_t max_output) {
  return lzwdecode_with_earlychange(data, 1, max_output);
}

}  // namespace vantrel::codec::lzw
