// What the object lexer and the content lexer agree on beyond the byte
// classes and the escapes of literal strings (utils/char_class.h): the
// powers of ten their reals are scaled by, and the value of a number whose
// digits are too many for 64 bits. The lexers themselves stay two,
// since one reads a contiguous buffer and the other a cursor over several
// streams whose tokens may straddle them.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"
#include "utils/char_class.h"

namespace vantrel::parser {

// 1.0 multiplied by 10.0 n times, rounding after every step (pow would round
// once, and digits after the point are scaled this way); up to 10^22 every
// step is exact. Infinite from 309 on.
inline constexpr std::array<double, 309> kPow10Stepwise = [] {
  std::array<double, 309> t{};
  double d = 1.0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    t[i] = d;
    d = i + 1 < t.size() ? d * 10.0 : d;
  }
  return t;
}();

inline double pow10_stepwise(std::size_t n) noexcept {
  return n < kPow10Stepwise.size() ? kPow10Stepwise[n] : std::numeric_limits<double>::infinity();
}

// An integer token's value (an optional sign and digits) when it fits 64
// bits; only the smallest value needs this past the lexers' fast paths.
inline std::optional<std::int64_t> decimal_int(std::string_view text) {
  const std::string_view digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
  std::int64_t v = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return v;
}

// The value of a number token (an optional sign, digits, at most one point)
// whose digits overflow 64 bits, by the general decimal conversion: an
// integer too large is a real of the same value. Like the usual decimal
// parsers, a value too large gives an infinity and one too small a zero
// rather than a failure. `start` is the token's offset, for the error that
// text that is no number gives.
inline double decimal_real(std::string_view text, std::size_t start) {
  bool neg = false;
  std::string_view t = text;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
  if (r.ec == std::errc::result_out_of_range) {
    bool big = false;
    for (char c : t) {
      if (c == '.') break;
      if (c != '0') big = true;
    }
    v = big ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
    throw PdfError::token(start, "invalid real: " + std::string(text));
  }
  return neg ? -v : v;
}

// The escapes of literal strings are read by utils::chars::append_escape,
// which the CMap readers share.
using utils::chars::append_escape;

}  // namespace vantrel::parser
