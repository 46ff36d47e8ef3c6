// What the object lexer and the content lexer agree on beyond the byte
// classes and the escapes of literal strings (utils/char_class.h): the
// powers of ten their reals are scaled by. The lexers themselves stay two,
// since one reads a contiguous buffer and the other a cursor over several
// streams whose tokens may straddle them.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <string>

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

// The escapes of literal strings are read by utils::chars::append_escape,
// which the CMap readers share.
using utils::chars::append_escape;

}  // namespace vantrel::parser
