// Affine-matrix arithmetic of PDF user space. A matrix (a, b, c, d, e, f)
// maps (x, y) to (a·x + c·y + e, b·x + d·y + f). Where two products are summed
// the first is fused onto the rounded second (std::fma) and the translation
// is added afterwards: results must match bit for bit, so the grouping is
// part of the contract (the build uses -ffp-contract=off).
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <span>

namespace vantrel::utils {

using Matrix = std::array<double, 6>;
using Point = std::array<double, 2>;
using Rect = std::array<double, 4>;

inline constexpr Matrix MATRIX_IDENTITY{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

// The transformation that applies m1 first and m0 after it.
inline Matrix mult_matrix(const Matrix& m1, const Matrix& m0) noexcept {
  const auto [a1, b1, c1, d1, e1, f1] = m1;
  const auto [a0, b0, c0, d0, e0, f0] = m0;
  return {std::fma(a0, a1, c0 * b1),      std::fma(b0, a1, d0 * b1),
          std::fma(a0, c1, c0 * d1),      std::fma(b0, c1, d0 * d1),
          std::fma(a0, e1, c0 * f1) + e0, std::fma(b0, e1, d0 * f1) + f0};
}

// Moves the translation by v taken in the matrix's own coordinates.
inline Matrix translate_matrix(const Matrix& m, const Point& v) noexcept {
  const auto [a, b, c, d, e, f] = m;
  const auto [x, y] = v;
  return {a, b, c, d, std::fma(x, a, y * c) + e, std::fma(x, b, y * d) + f};
}

inline Point apply_matrix_pt(const Matrix& m, const Point& v) noexcept {
  const auto [a, b, c, d, e, f] = m;
  const auto [x, y] = v;
  return {std::fma(a, x, c * y) + e, std::fma(b, x, d * y) + f};
}

// IEEE minNum/maxNum: a NaN operand is passed over when the other is a number.
// Two numbers are compared inline (the library call is most of the cost of a
// box union); equal numbers, +0 and -0 among them, give the second operand,
// as the C library's fmin and fmax do, and NaNs go to the library.
inline double min_num(double a, double b) noexcept {
  if (a == a && b == b) [[likely]]
    return a < b ? a : b;
  return std::fmin(a, b);
}
inline double max_num(double a, double b) noexcept {
  if (a == a && b == b) [[likely]]
    return a > b ? a : b;
  return std::fmax(a, b);
}

// The box around the four mapped corners.
inline Rect apply_matrix_rect(const Matrix& m, const Rect& r) noexcept {
  const auto [x0, y0, x1, y1] = r;
  const Point p[4] = {apply_matrix_pt(m, {x0, y0}), apply_matrix_pt(m, {x0, y1}),
                      apply_matrix_pt(m, {x1, y0}), apply_matrix_pt(m, {x1, y1})};
  Rect out{p[0][0], p[0][1], p[0][0], p[0][1]};
  for (int i = 1; i < 4; ++i) {
    out[0] = min_num(out[0], p[i][0]);
    out[1] = min_num(out[1], p[i][1]);
    out[2] = max_num(out[2], p[i][0]);
    out[3] = max_num(out[3], p[i][1]);
  }
  return out;
}

// Starts from the largest finite values, so an empty sequence gives
// (MAX, MAX, -MAX, -MAX).
inline Rect get_bound(std::span<const Point> pts) noexcept {
  constexpr double big = std::numeric_limits<double>::max();
  Rect out{big, big, -big, -big};
  for (const Point& p : pts) {
    out[0] = min_num(out[0], p[0]);
    out[1] = min_num(out[1], p[1]);
    out[2] = max_num(out[2], p[0]);
    out[3] = max_num(out[3], p[1]);
  }
  return out;
}

}  // namespace vantrel::utils
