/*
 * Tests the safe_* casts, which turn PDF objects into doubles, integers and fixed-size arrays and
 * give an empty optional when an object is not usable. safe_float accepts integer and real objects
 * and strings in a strict decimal syntax. safe_int accepts only integer objects. The tuple casts
 * give back their arguments in the order given, or nothing as soon as one argument fails.
 */
#include "utils/casting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vantrel::utils::casting;
using vantrel::model::Array;
using vantrel::model::Dict;
using vantrel::model::NullT;
using vantrel::model::PDFObjRef;

// Wraps text as a PDF string object, the kind whose contents safe_float parses.
PDFObject str(const char* s) { return PDFObject::string(s); }

TEST(SafeFloat, Kinds) {
  EXPECT_EQ(safe_float(PDFObject(3)), 3.0);
  // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly; the expected value shows the
  // integer is rounded to the nearest double rather than refused.
  EXPECT_EQ(safe_float(PDFObject(std::int64_t{-9007199254740993})), -9007199254740992.0);
  EXPECT_EQ(safe_float(PDFObject(2.5)), 2.5);
  const PDFObject absent[] = {PDFObject(), PDFObject(true), PDFObject::name("3"), PDFObject(Array{PDFObject(1)}),
                              PDFObject(Dict{}), PDFObject(PDFObjRef{3, 0})};
  for (const auto& o : absent) EXPECT_FALSE(safe_float(o)) << o.type_name();
  // A real object holding infinity is returned unchanged, while infinity written as text is
  // refused in TextNumbers.
  EXPECT_TRUE(std::isinf(*safe_float(PDFObject(std::numeric_limits<double>::infinity()))));  // a Real passes as is
}

TEST(SafeFloat, TextNumbers) {
  const struct {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"1.5e3", 1500.0},  {".5", 0.5},       {"5.", 5.0},         {"+1", 1.0},         {"-2.25", -2.25},
      {"1E-2", 0.01},     {"+.5e+1", 5.0},   {"007", 7.0},        {"1e-310", 1e-310},  {"0", 0.0},
      {"", std::nullopt}, {".", std::nullopt}, {"+", std::nullopt}, {"e5", std::nullopt}, {"1e", std::nullopt},
      {"1e+", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1,000", std::nullopt},
      {"0x10", std::nullopt}, {"1.2.3", std::nullopt}, {"--1", std::nullopt}, {"+-1", std::nullopt},
      {"inf", std::nullopt}, {"-Infinity", std::nullopt}, {"INF", std::nullopt}, {"infinit", std::nullopt},
      {"1e400", std::nullopt}, {"-1e400", std::nullopt}, {"123456789e99999999999999999999", std::nullopt},
      {"nan(1)", std::nullopt}, {"\xC3\xA9", std::nullopt}, {"\xFF", std::nullopt}, {"1_0", std::nullopt},
  };
  // The whole text must be a number: surrounding spaces, hex, digit separators, infinity words and
  // values that overflow, such as 1e400, all give nullopt, while forms like ".5", "5." and
  // "+.5e+1" are accepted.
  for (const auto& tc : cases) EXPECT_EQ(safe_float(str(tc.text)), tc.want) << tc.text;
}

TEST(SafeFloat, NanAndUnderflow) {
  // Unlike infinity, NaN is accepted in any letter case and with a sign; "nan(1)", with something
  // in brackets, is refused in TextNumbers.
  for (const char* s : {"nan", "NaN", "+nan", "-NAN"}) {
    auto v = safe_float(str(s));
    ASSERT_TRUE(v) << s;
    EXPECT_TRUE(std::isnan(*v)) << s;
  }
  const struct {
    const char* text;
    bool negative;
  } zeros[] = {{"1e-400", false},  {"-1e-400", true}, {"0.000001e-999", false},
               {"-.0000e5", true}, {"-0", true},      {"1e-99999999999999999999", false}};
  // Underflow gives a zero with the sign of the text, even when the exponent is too large for any
  // integer type.
  for (const auto& z : zeros) {
    auto v = safe_float(str(z.text));
    ASSERT_TRUE(v) << z.text;
    EXPECT_EQ(*v, 0.0) << z.text;
    EXPECT_EQ(std::signbit(*v), z.negative) << z.text;
  }
}

TEST(SafeInt, OnlyIntegers) {
  EXPECT_EQ(safe_int(PDFObject(-7)), -7);
  // A real 3.0 and the string "3" are both refused: safe_int does no conversion.
  EXPECT_FALSE(safe_int(PDFObject(3.0)));
  EXPECT_FALSE(safe_int(str("3")));
  EXPECT_FALSE(safe_int(PDFObject()));
}

TEST(TupleCasts, FailAsSoonAsOneArgumentFails) {
  EXPECT_EQ(safe_rgb(PDFObject(1), str("0.5"), PDFObject(0.25)), (std::array<double, 3>{1, 0.5, 0.25}));
  EXPECT_FALSE(safe_rgb(PDFObject(1), PDFObject(NullT{}), PDFObject(1)));
  EXPECT_EQ(safe_cmyk(PDFObject(0), PDFObject(1), PDFObject(2), PDFObject(3)), (std::array<double, 4>{0, 1, 2, 3}));
  EXPECT_FALSE(safe_cmyk(PDFObject(0), PDFObject(1), PDFObject(2), PDFObject::name("x")));
  // Corners stay in the given order.
  EXPECT_EQ(safe_rect(PDFObject(5), PDFObject(6), PDFObject(1), PDFObject(2)), (std::array<double, 4>{5, 6, 1, 2}));
  EXPECT_EQ(safe_matrix(PDFObject(1), PDFObject(0), PDFObject(0), PDFObject(1), PDFObject(0), PDFObject(0)),
            (std::array<double, 6>{1, 0, 0, 1, 0, 0}));
  // The string "inf" in the last place is refused by safe_float, so the whole matrix is empty.
  EXPECT_FALSE(safe_matrix(PDFObject(1), PDFObject(0), PDFObject(0), PDFObject(1), PDFObject(0), str("inf")));
  EXPECT_EQ(safe_float_triple(str("1"), str("2"), str("3")), (std::array<double, 3>{1, 2, 3}));
  EXPECT_FALSE(safe_float_quadruple(PDFObject(1), PDFObject(2), PDFObject(3), PDFObject(false)));
}

TEST(TupleCasts, RectList) {
  auto nums = [](std::initializer_list<double> v) {
    Array a;
    for (double d : v) a.emplace_back(d);
    return PDFObject(std::move(a));
  };
  // safe_rect_list reads the first four elements of an array that has at least four, so a fifth is
  // ignored and three are too few.
  EXPECT_EQ(safe_rect_list(nums({1, 2, 3, 4, 5})), (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_FALSE(safe_rect_list(nums({1, 2, 3})));
  EXPECT_FALSE(safe_rect_list(PDFObject(Array{PDFObject(1), PDFObject(2), PDFObject::name("a"), PDFObject(4)})));
  EXPECT_EQ(safe_rect_list(PDFObject(Array{PDFObject(1), PDFObject(2), PDFObject(3), PDFObject(4), PDFObject()})),
            (std::array<double, 4>{1, 2, 3, 4}));  // later elements are not looked at
  // A number that is not inside an array gives nullopt.
  EXPECT_FALSE(safe_rect_list(PDFObject(4)));
}

}  // namespace
