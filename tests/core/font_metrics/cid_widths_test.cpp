/*
 * Tests get_widths, which reads a CID font W array into a WidthMap: a number then an array gives
 * widths to consecutive codes, three numbers give one width to a whole code range, and other items
 * are skipped. The cases pin down how real, negative, NaN and oversized codes are truncated or
 * clamped to the 32-bit code space, how an optional resolver replaces references, and how ranges
 * are held to kMaxCodeRange and kMaxWidthEntries.
 */
#include "font/cid_widths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "error/input_limits.h"
#include "map_resolver.h"

namespace vantrel::font {
namespace {

using model::Array;
using model::PDFObject;
using model::PDFObjRef;

// No iteration order of WidthMap is assumed; copying into std::map gives an ordered value that
// EXPECT_EQ can compare and print.
std::map<std::uint32_t, double> sorted(const WidthMap& m) {
  std::map<std::uint32_t, double> out;
  m.for_each([&](std::uint32_t k, double v) { out[k] = v; });
  return out;
}

TEST(GetWidths, StateMachine) {
  struct Case {
    const char* what;
    Array w;
    std::map<std::uint32_t, double> want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Worked examples: -5..2 clamps to 0..2, three codes; 4294967295 with [1, 2] keeps only the
  // first width, since the next code would be 2^32; 4294967361 is 2^32 + 65 and names no code.
  const Case cases[] = {
      {"list", {1, Array{500, 600}}, {{1, 500}, {2, 600}}},
      {"list takes the last pushed number", {1, 2, Array{500}}, {{2, 500}}},
      {"range", {10, 12, 300}, {{10, 300}, {11, 300}, {12, 300}}},
      {"reversed range", {12, 10, 300}, {}},
      {"non-number keeps its slot", {1, Array{500, PDFObject::string("x"), 700}}, {{1, 500}, {3, 700}}},
      {"leading list ignored", {Array{500}, 1, 2, 3}, {{1, 3}, {2, 3}}},
      {"real code truncated", {1.9, Array{500}}, {{1, 500}}},
      {"negative code names none", {-5, Array{500}}, {}},
      {"code just below 0 truncates to 0", {-0.5, Array{500}}, {{0, 500}}},
      {"range from below 0 starts at 0", {-5, 2, 500}, {{0, 500}, {1, 500}, {2, 500}}},
      {"range far below 0 starts at 0", {-1e20, 0, 500}, {{0, 500}}},
      {"range below 0 names none", {-5, -2, 500}, {}},
      {"NaN code is 0", {nan, Array{500}}, {{0, 500}}},
      {"real widths", {5, 5, 250.5}, {{5, 250.5}}},
      {"later entry wins", {1, Array{500}, 1, 1, 700}, {{1, 700}}},
      {"other kinds skipped", {1, PDFObject::name("x"), Array{400}}, {{1, 400}}},
      {"left-over numbers dropped", {1, Array{400}, 7, 8}, {{1, 400}}},
      {"reference without resolver", {1, PDFObjRef{4, 0}, Array{400}}, {{1, 400}}},
      {"list codes stop at the last code", {4294967295.0, Array{1, 2}}, {{0xFFFFFFFFu, 1}}},
      {"code past the codes names none", {4294967361.0, Array{1}}, {}},
      {"range past the codes names none", {1e20, 1e20, 9}, {}},
      {"range end past the codes stops at the last", {4294967294.0, 1e20, 9}, {{0xFFFFFFFEu, 9}, {0xFFFFFFFFu, 9}}},
  };
  for (const auto& c : cases) EXPECT_EQ(sorted(get_widths(c.w)), c.want) << c.what;
}

TEST(GetWidths, ResolverReplacesReferences) {
  // Object 2 resolves to 3, 9 is unknown and skipped, 1 resolves to a list whose second element is
  // object 3, giving 600; so code 3 gets 500 and code 4 gets 600.
  const test_refs::MapResolver r({{1, Array{500, PDFObjRef{3, 0}}}, {2, 3}, {3, 600}});
  // the items and the elements of a list alike
  Array w{PDFObjRef{2, 0}, PDFObjRef{9, 0}, PDFObjRef{1, 0}};
  EXPECT_EQ(sorted(get_widths(w, &r)), (std::map<std::uint32_t, double>{{3, 500}, {4, 600}}));
}

TEST(GetWidths, HostileRangesAreBounded) {
  // one range over all codes is cut to its first 65,536 codes
  auto one = get_widths(Array{0, 4294967295.0, 1});
  EXPECT_EQ(one.size(), limits::kMaxCodeRange);
  EXPECT_TRUE(one.find(limits::kMaxCodeRange - 1));
  EXPECT_FALSE(one.find(limits::kMaxCodeRange));

  // many ranges cannot add up past the table budget
  Array many;
  // Shifting by 20 bits keeps the 64 ranges disjoint; each is cut to kMaxCodeRange, and their
  // total stops at exactly kMaxWidthEntries.
  for (std::int64_t i = 0; i < 64; ++i) {
    many.emplace_back(i << 20);
    many.emplace_back((i << 20) + 0xFFFFF);
    many.emplace_back(1);
  }
  EXPECT_EQ(get_widths(many).size(), limits::kMaxWidthEntries);
}

}  // namespace
}  // namespace vantrel::font
