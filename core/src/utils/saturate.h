// Float-to-integer conversion without undefined behaviour: out-of-range
// values clamp to the target's limits and NaN gives 0.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace vantrel::utils {

template <std::integral Int>
constexpr Int saturating_cast(double v) noexcept {
  if (std::isnan(v)) return 0;
  // Compare in double: the limits of 64-bit types are not exactly
  // representable, so the upper test must be ">=" against 2^bits.
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

}  // namespace vantrel::utils
