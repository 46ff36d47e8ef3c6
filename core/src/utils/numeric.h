// The numeric conventions layout analysis and its outputs share: the empty
// box, NaN-ignoring min and max (min_num/max_num of matrix.h), total sort
// keys made from doubles, and the fixed and shortest decimal forms.
//
// Orders built on doubles must not depend on how a NaN compares, so every
// sort key is an integer: either quantised (thousandths, truncated) or the
// IEEE 754 total-order key. Sorts over them are stable.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "utils/matrix.h"
#include "utils/saturate.h"

namespace vantrel::utils {

// The largest finite double: empty boxes start from it, never from infinity.
inline constexpr double kFloatMax = std::numeric_limits<double>::max();

// x0 = y0 = +MAX, x1 = y1 = -MAX: any point folded in with min/max wins.
inline constexpr Rect EMPTY_BBOX{kFloatMax, kFloatMax, -kFloatMax, -kFloatMax};

// Thousandths of v, truncated toward zero and saturated to 64 bits; NaN
// gives 0. The product is rounded on its own before truncation.
inline std::int64_t quantize_key(double v) noexcept {
  const double scaled = v * 1000.0;
  return saturating_cast<std::int64_t>(scaled);
}

// A signed integer whose order is IEEE 754 totalOrder on v, after a NaN has
// been made positive: -inf < ... < -0 < +0 < ... < +inf < NaN.
inline std::int64_t total_order_key(double v) noexcept {
  if (std::isnan(v)) v = std::fabs(v);
  std::int64_t bits = std::bit_cast<std::int64_t>(v);
  // Negative values: flip every bit but the sign so larger magnitudes sort lower.
  bits ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  return bits;
}

// Fixed notation with exactly three decimals, rounded to nearest ("-1.000",
// "12.346"); a NaN of either sign is "NaN", infinities "inf" and "-inf".
void append_fixed3(std::string& out, double v);
std::string format_fixed3(double v);

// The shortest decimal that reads back as the same double, never in
// exponent form and without a fraction when integral: 12.0 gives "12",
// 9.5 "9.5", 1e20 "100000000000000000000". NaN is "NaN", infinities "inf"
// and "-inf".
void append_shortest(std::string& out, double v);
std::string format_shortest(double v);

// The same digits in debug form: a whole number keeps ".0" ("3.0"), and
// magnitudes of at least 1e16 or non-zero below 1e-4 use exponent form
// without a plus sign or leading exponent zeros ("1e16", "1.5e-7").
std::string format_shortest_debug(double v);

}  // namespace vantrel::utils
