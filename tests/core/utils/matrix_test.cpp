#include "utils/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace vantrel::utils;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

// Values whose sum of products depends on which product is fused: with
// u = 1 + 2^-30 and w = 1 + 2^-29, u·u rounds to w and loses 2^-60, so
// fma(u, u, -w) is 2^-60 while the other grouping gives 0.
const double u = 1.0 + std::ldexp(1.0, -30);
const double w = 1.0 + std::ldexp(1.0, -29);
const double tiny = std::ldexp(1.0, -60);

TEST(Matrix, MultMatrixAppliesFirstArgumentFirst) {
  const Matrix translate{1, 0, 0, 1, 10, 0}, scale{2, 0, 0, 2, 0, 0};
  EXPECT_EQ(mult_matrix(translate, scale), (Matrix{2, 0, 0, 2, 20, 0}));
  EXPECT_EQ(mult_matrix(scale, translate), (Matrix{2, 0, 0, 2, 10, 0}));
  const Matrix m1{1, 2, 3, 4, 5, 6}, m0{-1, 0.5, 2, 3, 7, -8};
  const Point p{0.25, -3};
  const Point direct = apply_matrix_pt(m0, apply_matrix_pt(m1, p));
  const Point fused = apply_matrix_pt(mult_matrix(m1, m0), p);
  EXPECT_DOUBLE_EQ(direct[0], fused[0]);
  EXPECT_DOUBLE_EQ(direct[1], fused[1]);
}

TEST(Matrix, FusedGrouping) {
  // a = fma(a0, a1, c0·b1), c = fma(a0, c1, c0·d1), e = fma(a0, e1, c0·f1) + e0
  const Matrix m1{u, w, u, w, u, w}, m0{u, 0, -1, 0, 0, 0};
  const Matrix r = mult_matrix(m1, m0);
  EXPECT_EQ(r[0], tiny);
  EXPECT_EQ(r[2], tiny);
  EXPECT_EQ(r[4], tiny);
  // b = fma(b0, a1, d0·b1), d = fma(b0, c1, d0·d1), f = fma(b0, e1, d0·f1) + f0
  const Matrix r2 = mult_matrix(Matrix{u, w, u, w, u, w}, Matrix{0, u, 0, -1, 0, 0});
  EXPECT_EQ(r2[1], tiny);
  EXPECT_EQ(r2[3], tiny);
  EXPECT_EQ(r2[5], tiny);

  // apply_matrix_pt: fma(a, x, c·y) + e
  EXPECT_EQ(apply_matrix_pt({u, u, -1, -1, 0, 0}, {u, w}), (Point{tiny, tiny}));
  // The translation is added after the rounding of the fused part.
  EXPECT_EQ(apply_matrix_pt({u, 0, -1, 0, 1, 0}, {u, w})[0], 1.0);
  // translate_matrix: fma(x, a, y·c) + e
  EXPECT_EQ(translate_matrix({u, u, -1, -1, 0, 0}, {u, w}), (Matrix{u, u, -1, -1, tiny, tiny}));
}

TEST(Matrix, TranslateMovesInOwnCoordinates) {
  EXPECT_EQ(translate_matrix({2, 0, 0, 3, 1, 1}, {5, 7}), (Matrix{2, 0, 0, 3, 11, 22}));
}

TEST(Matrix, ApplyMatrixRect) {
  const struct {
    Matrix m;
    Rect r;
    Rect want;
  } cases[] = {
      {{0, 1, -1, 0, 0, 0}, {0, 0, 2, 1}, {-1, 0, 0, 2}},  // rotation by 90 degrees
      {MATRIX_IDENTITY, {3, 4, 1, 2}, {1, 2, 3, 4}},        // corners put in order
      {{-1, 0, 0, 1, 10, 0}, {0, 0, 2, 1}, {8, 0, 10, 1}},
  };
  for (const auto& tc : cases) EXPECT_EQ(apply_matrix_rect(tc.m, tc.r), tc.want);
  // A NaN corner coordinate is passed over while a number remains.
  const Rect r = apply_matrix_rect(MATRIX_IDENTITY, {kNaN, 0, 2, 1});
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(r[2], 2);
  const Rect all_nan = apply_matrix_rect(MATRIX_IDENTITY, {kNaN, kNaN, kNaN, kNaN});
  for (double v : all_nan) EXPECT_TRUE(std::isnan(v));
}

TEST(Matrix, GetBound) {
  const std::vector<Point> two{{1, 5}, {3, -2}};
  EXPECT_EQ(get_bound(two), (Rect{1, -2, 3, 5}));
  EXPECT_EQ(get_bound({}), (Rect{kMax, kMax, -kMax, -kMax}));
  const std::vector<Point> with_nan{{kNaN, 4}, {2, kNaN}};
  EXPECT_EQ(get_bound(with_nan), (Rect{2, 4, 2, 4}));
  const std::vector<Point> only_nan{{kNaN, kNaN}};
  EXPECT_EQ(get_bound(only_nan), (Rect{kMax, kMax, -kMax, -kMax}));
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Point> infinite{{-inf, inf}};
  EXPECT_EQ(get_bound(infinite), (Rect{-inf, kMax, -kMax, inf}));
}

}  // namespace
