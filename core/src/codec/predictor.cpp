#include "codec/predictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "error/error.h"

namespace vantrel::codec {
namespace {

constexpr std::uint64_t kNoFit = std::numeric_limits<std::uint64_t>::max();

// ceil(a * b * c / 8) in bytes, or kNoFit when it does not fit in 64 bits.
std::uint64_t row_bytes(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  using u128 = unsigned __int128;
  u128 ab = u128{a} * b;  // cannot overflow 128 bits
  u128 bits = 0;
  if (__builtin_mul_overflow(ab, u128{c}, &bits)) return kNoFit;
  u128 bytes = bits / 8 + (bits % 8 != 0);
  return bytes >= kNoFit ? kNoFit : static_cast<std::uint64_t>(bytes);
}

// Adds `n` bytes of `b` to `a` into `out`, lane by lane modulo 256, eight
// lanes per 64-bit word (the carry out of bit 7 of each lane is dropped).
void add_bytes(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t i = 0;
  if (n >= 16) {
    for (; i + 16 <= n; i += 16) {
      std::uint64_t x[2], y[2], r[2];
      std::memcpy(x, a + i, 16);
      std::memcpy(y, b + i, 16);
      for (int k = 0; k < 2; ++k) r[k] = ((x[k] & kLow7) + (y[k] & kLow7)) ^ ((x[k] ^ y[k]) & kHigh);
      std::memcpy(out + i, r, 16);
    }
  }
  for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(a[i] + b[i]);
}

// The Paeth choice with p = a + b - c: |p - a| = |b - c|, |p - b| = |a - c|,
// |p - c| = |a + b - 2c|; written so that the compiler selects without jumps.
inline std::uint8_t paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int bc = pb <= pc ? b : c;
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : bc);
}

}  // namespace

std::uint64_t png_predictor_input_for(std::uint64_t output, std::uint64_t columns, std::uint64_t colors,
                                      std::uint64_t bits_per_component) {
  const std::uint64_t row_len = row_bytes(colors, bits_per_component, columns);
  if (row_len == 0 || row_len == kNoFit || output == 0) return 0;
  const std::uint64_t pieces = output / row_len + (output % row_len != 0);
  std::uint64_t in = 0;
  if (__builtin_mul_overflow(pieces, row_len + 1, &in)) return kNoFit;
  return in;
}

std::uint8_t paeth_predictor(std::uint8_t left, std::uint8_t above, std::uint8_t upper_left) {
  return paeth(left, above, upper_left);
}

std::string apply_png_predictor(std::string_view data, std::uint64_t columns, std::uint64_t colors,
                                std::uint64_t bits_per_component, PredictorMode mode,
                                std::size_t max_output) {
  const std::uint64_t row_len = row_bytes(colors, bits_per_component, columns);
  if (row_len >= data.size()) return {};  // not one complete piece
  const std::size_t rlen = static_cast<std::size_t>(row_len);
  std::size_t pieces = data.size() / (rlen + 1);
  if (rlen != 0) {
    const std::size_t fits = max_output / rlen;
    if (pieces > fits) {
      if (mode == PredictorMode::Strict) {
        // Decoding every row before measuring would meet a bad row type first.
        for (std::size_t p = 0; p < pieces; ++p) {
          if (static_cast<std::uint8_t>(data[p * (rlen + 1)]) > 4) throw PdfError::decode("invalid PNG predictor");
        }
        // pieces * rlen <= data.size(): no overflow.
        throw PdfError::decode(
            fmt::format("decoded data exceeds expected size ({} > {})", pieces * rlen, max_output));
      }
      pieces = fits;
    }
  }

  // Bytes per pixel: floor(colors * bpc / 8), at least 1. Only matters below
  // row_len, which is finite here.
  std::size_t bpp = 1;
  {
    unsigned __int128 bits = static_cast<unsigned __int128>(colors) * bits_per_component;
    unsigned __int128 b = bits / 8;
    if (b > 1) bpp = b >= rlen ? rlen : static_cast<std::size_t>(b);
  }
  if (bpp == 0) bpp = 1;

  std::string out(pieces * rlen, '\0');
  std::vector<std::uint8_t> zero_row(rlen, 0);
  const auto* src = reinterpret_cast<const std::uint8_t*>(data.data());
  auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
  const std::uint8_t* prev = zero_row.data();

  for (std::size_t p = 0; p < pieces; ++p) {
    const std::uint8_t type = src[0];
    const std::uint8_t* f = src + 1;
    std::uint8_t* row = dst;
    switch (type) {
      case 0:
        std::memcpy(row, f, rlen);
        break;
      case 1: {
        const std::size_t head = std::min(bpp, rlen);
        std::memcpy(row, f, head);
        for (std::size_t i = head; i < rlen; ++i) row[i] = static_cast<std::uint8_t>(f[i] + row[i - bpp]);
        break;
      }
      case 2:
        add_bytes(row, f, prev, rlen);
        break;
      case 3: {
        const std::size_t head = std::min(bpp, rlen);
        for (std::size_t i = 0; i < head; ++i) row[i] = static_cast<std::uint8_t>(f[i] + (prev[i] >> 1));
        for (std::size_t i = head; i < rlen; ++i) {
          row[i] = static_cast<std::uint8_t>(f[i] + ((unsigned{row[i - bpp]} + prev[i]) >> 1));
        }
        break;
      }
      case 4: {
        const std::size_t head = std::min(bpp, rlen);
        for (std::size_t i = 0; i < head; ++i) row[i] = static_cast<std::uint8_t>(f[i] + paeth(0, prev[i], 0));
        for (std::size_t i = head; i < rlen; ++i) {
          row[i] = static_cast<std::uint8_t>(f[i] + paeth(row[i - bpp], prev[i], prev[i - bpp]));
        }
        break;
      }
      default:
        if (mode == PredictorMode::Strict) throw PdfError::decode("invalid PNG predictor");
        std::memcpy(row, f, rlen);
        break;
    }
    prev = row;
    src += rlen + 1;
    dst += rlen;
  }
  return out;
}

std::string apply_tiff_predictor(std::uint64_t colors, std::uint64_t columns, std::string_view data) {
  std::string out(data);
  std::uint64_t row_len = 0;
  if (__builtin_mul_overflow(colors, columns, &row_len)) row_len = kNoFit;
  if (row_len == 0) return out;
  auto* p = reinterpret_cast<std::uint8_t*>(out.data());
  const std::size_t n = out.size();
  for (std::size_t start = 0; start < n;) {
    const std::size_t len = row_len >= n - start ? n - start : static_cast<std::size_t>(row_len);
    // colors < len here whenever a byte changes.
    for (std::uint64_t j = colors; j < len; ++j) {
      p[start + j] = static_cast<std::uint8_t>(p[start + j] + p[start + j - colors]);
    }
    start += len;
  }
  return out;
}

}  // namespace vantrel::codec
