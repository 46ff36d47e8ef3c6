// Doubles as totally ordered keys: NaN equals NaN and sorts above every
// number (+infinity included), -0 equals +0, everything else compares as
// usual. Sorting and grouping by these keys never meets an incomparable pair.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrel::table {

// Monotone map of a double onto unsigned integers under the order above.
inline std::uint64_t total_key(double v) noexcept {
  if (std::isnan(v)) return std::numeric_limits<std::uint64_t>::max();
  if (v == 0.0) v = 0.0;  // -0 joins +0
  const auto bits = std::bit_cast<std::uint64_t>(v);
  return (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
}

inline bool key_equal(double a, double b) noexcept { return total_key(a) == total_key(b); }
inline bool key_less(double a, double b) noexcept { return total_key(a) < total_key(b); }

}  // namespace vantrel::table
