/*
 * Tests the numeric helpers. quantize_key maps a double to a saturating integer key in
 * thousandths. total_order_key gives keys that sort -0.0 before 0.0 and put NaN last. Three
 * formatters print fixed three-decimal, shortest plain and shortest debug text. The tests also
 * check that EMPTY_BBOX is the inverted largest-finite box that get_bound returns for no points,
 * and that min_num and max_num skip NaN.
 */
#include "utils/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace vantrel::utils;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Numeric, QuantizedKeys) {
  const struct {
    double v;
    std::int64_t key;
  } cases[] = {
      {0.0, 0},       {1.2345, 1234},  {-1.2345, -1234}, {0.0009, 0},
      {-0.0009, 0},   {kNaN, 0},       {1e300, INT64_MAX}, {-kInf, INT64_MIN},
      {kInf, INT64_MAX},
  };
  // Keys cut toward zero: 1.2345 gives 1234 and -0.0009 gives 0. NaN maps to 0, and values outside
  // the int64 range, infinities included, saturate to INT64_MAX or INT64_MIN.
  for (const auto& c : cases) EXPECT_EQ(quantize_key(c.v), c.key) << c.v;
}

TEST(Numeric, TotalOrderKeysSortLikeTotalOrder) {
  std::vector<double> v{kNaN, 1.0, -kInf, 0.0, -0.0, -1.5, kInf, -kNaN, 2.5, -1e-300, 1e-300};
  // stable_sort is needed because the two NaN keys compare equal, so their order depends only on
  // where they were in the input.
  std::stable_sort(v.begin(), v.end(), [](double a, double b) { return total_order_key(a) < total_order_key(b); });
  const std::vector<double> head{-kInf, -1.5, -1e-300, -0.0, 0.0, 1e-300, 1.0, 2.5, kInf};
  for (std::size_t i = 0; i < head.size(); ++i) {
    EXPECT_EQ(v[i], head[i]) << i;
    EXPECT_EQ(std::signbit(v[i]), std::signbit(head[i])) << i;
  }
  // Both NaNs, whatever their sign, sort last and compare equal.
  EXPECT_TRUE(std::isnan(v[9]) && std::isnan(v[10]));
  // The key ignores the sign bit of NaN, so -NaN does not sort among the negative numbers.
  EXPECT_EQ(total_order_key(kNaN), total_order_key(-kNaN));
}

TEST(Numeric, Formats) {
  const struct {
    double v;
    const char* fixed3;
    const char* shortest;
    const char* debug;
  } cases[] = {
      {0.0, "0.000", "0", "0.0"},
      {-0.0, "-0.000", "-0", "-0.0"},
      {12.0, "12.000", "12", "12.0"},
      {9.5, "9.500", "9.5", "9.5"},
      {0.1, "0.100", "0.1", "0.1"},
      {12.3456, "12.346", "12.3456", "12.3456"},
      {-1.0005, "-1.000", "-1.0005", "-1.0005"},  // -1.0005 is below the tie in binary
      {1e16, "10000000000000000.000", "10000000000000000", "1e16"},
      {1.5e-7, "0.000", "0.00000015", "1.5e-7"},
      {1e-5, "0.000", "0.00001", "1e-5"},
      {0.0001, "0.000", "0.0001", "0.0001"},
      {kNaN, "NaN", "NaN", "NaN"},
      {-kInf, "-inf", "-inf", "-inf"},
  };
  for (const auto& c : cases) {
    // format_fixed3 rounds the binary value: 12.3456 gives 12.346, -1.0005 gives -1.000, and very
    // small values print as 0.000 with no exponent.
    EXPECT_EQ(format_fixed3(c.v), c.fixed3) << c.v;
    EXPECT_EQ(format_shortest(c.v), c.shortest) << c.v;
    // The debug form keeps ".0" on whole numbers written without an exponent and switches to an
    // exponent at 1e16 and below 1e-4, while format_shortest never uses an exponent.
    EXPECT_EQ(format_shortest_debug(c.v), c.debug) << c.v;
  }
  // DBL_MAX has 309 digits before the point, and the shortest plain form writes them all out.
  EXPECT_EQ(format_shortest(std::numeric_limits<double>::max()).size(), 309u);
}

// Reals of marked-content properties and the reprs of boxes use this form.
TEST(Numeric, ShortestDebugFormRoundTrips) {
  const struct {
    double v;
    const char* want;
  } cases[] = {
      {3.0, "3.0"},
      {0.25, "0.25"},
      {-12.5, "-12.5"},
      {0.0001, "0.0001"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789.0, "123456789.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {1.5e-7, "1.5e-7"},
      {1e-5, "1e-5"},
      {0.00009999, "9.999e-5"},
      {-2.5e300, "-2.5e300"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_shortest_debug(c.v), c.want) << c.want;
}

TEST(Numeric, EmptyBoxIsLargestFinite) {
  EXPECT_EQ(EMPTY_BBOX[0], std::numeric_limits<double>::max());
  EXPECT_EQ(EMPTY_BBOX[3], -std::numeric_limits<double>::max());
  EXPECT_EQ(get_bound({}), EMPTY_BBOX);
  // A NaN argument is skipped in favour of the number.
  EXPECT_EQ(min_num(kNaN, 2.0), 2.0);
  EXPECT_EQ(max_num(3.0, kNaN), 3.0);
}

}  // namespace
