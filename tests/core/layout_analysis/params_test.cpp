/*
 * Tests LAParams' rule for boxes_flow and its member defaults. check returns null for an absent
 * flow or a finite value from -1 to +1 inclusive, and a fixed message otherwise. create keeps
 * every given field when the flow passes, and throws a PdfError of kind InvalidArgument carrying
 * the same message when it fails.
 */
#include "layout/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "error/error.h"

namespace vantrel::layout {
namespace {

TEST(LAParams, BoxesFlowRange) {
  // NaN and both infinities must fail even though NaN compares false both ways; -0.0 passes like
  // 0, and 1.0000001 shows that the bounds themselves are included.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> flow;
    bool ok;
  } cases[] = {{std::nullopt, true}, {1.0, true},  {-1.0, true},      {0.0, true},  {-0.0, true},
               {0.5, true},          {1.0000001, false}, {-1.0000001, false}, {nan, false}, {inf, false},
               {-inf, false},        {5.0, false}};
  for (const Case& c : cases) {
    const char* msg = LAParams::check(c.flow);
    // -99 only labels a nullopt case in the failure output.
    EXPECT_EQ(msg == nullptr, c.ok) << (c.flow ? *c.flow : -99);
    if (c.ok) {
      // Each field differs from its member default (0.5, 2.0, 0.5, 0.1, false, false), so a field
      // that create dropped would fail here.
      const LAParams p = LAParams::create({.line_overlap = 0.1,
                                                  .char_margin = 1.5,
                                                  .line_margin = 0.3,
                                                  .word_margin = 0.2,
                                                  .boxes_flow = c.flow,
                                                  .detect_vertical = true,
                                                  .all_texts = true});
      EXPECT_EQ(p.line_overlap, 0.1);
      EXPECT_EQ(p.char_margin, 1.5);
      EXPECT_EQ(p.line_margin, 0.3);
      EXPECT_EQ(p.word_margin, 0.2);
      EXPECT_EQ(p.boxes_flow.has_value(), c.flow.has_value());
      EXPECT_TRUE(p.detect_vertical && p.all_texts);
      continue;
    }
    EXPECT_STREQ(msg, "boxes_flow should be None, or a number between -1 and +1");
    try {
      // Only boxes_flow is set; every other field keeps its member default.
      LAParams::create({.boxes_flow = c.flow});
      ADD_FAILURE() << "accepted";
    } catch (const PdfError& e) {
      // A caller's bad argument, so that the binding raises ValueError with the exact text.
      EXPECT_EQ(e.kind(), ErrorKind::InvalidArgument);
      EXPECT_EQ(e.text(), "boxes_flow should be None, or a number between -1 and +1");
    }
  }
}

TEST(LAParams, MemberDefaultsAreTheExtractionDefaults) {
  const LAParams p;
  EXPECT_EQ(p.line_overlap, 0.5);
  EXPECT_EQ(p.char_margin, 2.0);
  EXPECT_EQ(p.line_margin, 0.5);
  EXPECT_EQ(p.word_margin, 0.1);
  EXPECT_EQ(p.boxes_flow, std::optional<double>(0.5));
  EXPECT_FALSE(p.detect_vertical);
  EXPECT_FALSE(p.all_texts);
}

}  // namespace
}  // namespace vantrel::layout
