// Painted paths into lines, rectangles and curves: every shape of the
// classification, the closing rule and sub-path splitting.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "device_test_util.h"
#include "parser/ps_token.h"

namespace vantrel::layout {
namespace {

using interp::PathSegment;
using namespace testing;
using M = PathSegment::MoveTo;
using L = PathSegment::LineTo;
using C = PathSegment::CurveTo;
using H = PathSegment::ClosePath;

// What one painted path recorded, in a compact comparable form: a letter
// per item ('L' line, 'R' rectangle, 'C' curve) and its points (a line's two
// ends, a rectangle's stored bbox as two points, a curve's points), and
// how many items kept their original path.
struct Recorded {
  std::string kinds;
  std::vector<std::vector<Point>> points;
  std::size_t original_paths = 0;
};

// Paints one stroked path through a fresh table collector, with the CTM set after begin_page, and
// reads the items back; passing false for keep_original_paths runs the leaner mode that tables
// use.
Recorded record(std::vector<PathSegment> path, const Matrix& ctm = utils::MATRIX_IDENTITY,
                bool keep_original_paths = true) {
  arena::PageArena arena;
  PDFTableCollector dev(std::nullopt, 1, arena);
  dev.analyzer().set_keep_original_paths(keep_original_paths);
  dev.begin_page(0, {0, 0, 612, 792}, utils::MATRIX_IDENTITY);
  dev.set_ctm(ctm);
  model::PDFGraphicState gs;
  dev.paint_path(gs, true, false, false, path);
  dev.end_page(0);
  auto page = dev.take_result();
  Recorded out;
  for (const arena::ArenaItem& it : page->items) {
    if (auto* l = std::get_if<arena::ArenaLine>(&it)) {
      out.kinds += 'L';
      out.points.push_back({l->p0, l->p1});
      // Adding the bool counts each item that kept its path.
      out.original_paths += l->original_path.has_value();
    } else if (auto* r = std::get_if<arena::ArenaRect>(&it)) {
      out.kinds += 'R';
      out.points.push_back({{r->bbox[0], r->bbox[1]}, {r->bbox[2], r->bbox[3]}});
      out.original_paths += r->original_path.has_value();
    } else if (auto* c = std::get_if<arena::ArenaCurve>(&it)) {
      out.kinds += 'C';
      out.points.push_back(c->pts);
      out.original_paths += c->original_path.has_value();
    }
  }
  return out;
}

using Pts = std::vector<Point>;

// The rectangle of `re 10 20 30 40`.
std::vector<PathSegment> re(double x, double y, double w, double h) {
  // Corners (x y), (x+w y), (x+w y+h), (x y+h), then a close: re(10, 20, 30, 40) visits (10 20),
  // (40 20), (40 60), (10 60).
  return {M{x, y}, L{x + w, y}, L{x + w, y + h}, L{x, y + h}, H{}};
}

TEST(PaintPath, Shapes) {
  struct Case {
    const char* name;
    std::vector<PathSegment> path;
    std::string kinds;
    std::vector<Pts> points;
  };
  // A rectangle needs four sides, each axis-aligned within 1e-6, and a loop closed by h or by an
  // exact return to the start. A single segment is a line, and anything else is a curve. A
  // rectangle is stored as its first corner and the opposite one, not sorted, as the
  // negative-width case shows.
  const Case cases[] = {
      {"re", re(10, 20, 30, 40), "R", {{{10, 20}, {40, 60}}}},
      // negative width: the first corner stays first
      {"re negative width", re(40, 20, -30, 40), "R", {{{40, 20}, {10, 60}}}},
      // first side vertical
      {"vertical first side", {M{0, 0}, L{0, 5}, L{5, 5}, L{5, 0}, H{}}, "R", {{{0, 0}, {5, 5}}}},
      {"four lines back to start, then h", {M{0, 0}, L{5, 0}, L{5, 5}, L{0, 5}, L{0, 0}, H{}}, "R",
       {{{0, 0}, {5, 5}}}},
      {"four lines back to start, open", {M{0, 0}, L{5, 0}, L{5, 5}, L{0, 5}, L{0, 0}}, "R", {{{0, 0}, {5, 5}}}},
      // is_closed_loop is exact
      {"last corner off by 1e-9", {M{0, 0}, L{5, 0}, L{5, 5}, L{0, 5}, L{1e-9, 0}}, "C",
       {{{0, 0}, {5, 0}, {5, 5}, {0, 5}, {1e-9, 0}}}},
      // the sides need only be axis-aligned within 1e-6
      {"corners 5e-7 off", {M{0, 0}, L{5, 5e-7}, L{5, 5}, L{5e-7, 5}, H{}}, "R", {{{0, 0}, {5, 5}}}},
      {"corners 2e-6 off", {M{0, 0}, L{5, 2e-6}, L{5, 5}, L{0, 5}, H{}}, "C",
       {{{0, 0}, {5, 2e-6}, {5, 5}, {0, 5}, {0, 0}}}},
      {"open four-sided", {M{0, 0}, L{5, 0}, L{5, 5}, L{0, 5}}, "C", {{{0, 0}, {5, 0}, {5, 5}, {0, 5}}}},
      {"line", {M{1, 2}, L{3, 4}}, "L", {{{1, 2}, {3, 4}}}},
      {"closed line", {M{1, 2}, L{3, 4}, H{}}, "L", {{{1, 2}, {3, 4}}}},
      // m l l(back to start) h becomes m l h by the closing rule
      {"there and back", {M{1, 2}, L{3, 4}, L{1, 2}, H{}}, "L", {{{1, 2}, {3, 4}}}},
      {"triangle", {M{0, 0}, L{4, 0}, L{0, 3}, H{}}, "C", {{{0, 0}, {4, 0}, {0, 3}, {0, 0}}}},
      // a curve keeps the end points of its segments
      {"bezier", {M{0, 0}, C{1, 1, 2, 2, 3, 0}}, "C", {{{0, 0}, {3, 0}}}},
      {"lone move", {M{7, 8}}, "C", {{{7, 8}}}},
      {"move and close", {M{7, 8}, H{}}, "C", {{{7, 8}, {7, 8}}}},
      {"two rectangles", [] {
         // Two closed rectangles in one path are classified as separate sub-paths.
         auto p = re(0, 0, 1, 1);
         auto q = re(10, 10, 2, 2);
         p.insert(p.end(), q.begin(), q.end());
         return p;
       }(),
       "RR", {{{0, 0}, {1, 1}}, {{10, 10}, {12, 12}}}},
      // a move directly followed by a move draws nothing
      {"move move line", {M{0, 0}, M{1, 1}, L{2, 2}}, "L", {{{1, 1}, {2, 2}}}},
      {"trailing move", {M{0, 0}, L{1, 0}, M{5, 5}}, "L", {{{0, 0}, {1, 0}}}},
      {"no leading move", {L{1, 1}, L{2, 2}}, "", {}},
      {"no leading move, then a move", {L{1, 1}, M{2, 2}, L{3, 3}}, "", {}},
      {"empty", {}, "", {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    const Recorded got = record(tc.path);
    EXPECT_EQ(got.kinds, tc.kinds);
    EXPECT_EQ(got.points, tc.points);
    // With original paths kept, every recorded item has one.
    EXPECT_EQ(got.original_paths, got.kinds.size());
    // Without original paths (tables) the shapes and points are the same.
    const Recorded lean = record(tc.path, utils::MATRIX_IDENTITY, false);
    EXPECT_EQ(lean.kinds, tc.kinds);
    EXPECT_EQ(lean.points, tc.points);
    EXPECT_EQ(lean.original_paths, 0u);
  }
}

TEST(PaintPath, TransformedByCtm) {
  // Scale by 2, then shift by 1: (0 0) goes to (1 1) and (10 5) to (21 11), so the shape is still
  // a rectangle.
  const Recorded scaled = record(re(0, 0, 10, 5), {2, 0, 0, 2, 1, 1});
  EXPECT_EQ(scaled.kinds, "R");
  EXPECT_EQ(scaled.points[0], (Pts{{1, 1}, {21, 11}}));

  // Rotated by 30 degrees the rectangle is no longer axis-aligned.
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  const Recorded rotated = record(re(0, 0, 10, 5), {c, s, -s, c, 0, 0});
  // Four corners plus the close back to the start make five points; the second is (10, 0) rotated,
  // that is (10 cos 30°, 10 sin 30°).
  EXPECT_EQ(rotated.kinds, "C");
  ASSERT_EQ(rotated.points[0].size(), 5u);
  EXPECT_NEAR(rotated.points[0][1][0], 10 * c, 1e-12);
  EXPECT_NEAR(rotated.points[0][1][1], 10 * s, 1e-12);
  EXPECT_EQ(rotated.points[0][4], rotated.points[0][0]);
}

TEST(PaintPath, CommonFieldsAndOriginalPath) {
  arena::PageArena arena;
  PDFPageAggregator dev(std::nullopt, 1, arena);
  dev.begin_page(0, {0, 0, 612, 792}, utils::MATRIX_IDENTITY);
  // The CTM shifts x by 100, which applies to both the points and the original path.
  dev.set_ctm({1, 0, 0, 1, 100, 0});
  model::PDFGraphicState gs;
  gs.linewidth = 2.5;
  gs.dash = std::make_pair(std::vector<double>{3, 1}, 0.5);
  gs.scolor = model::Color(model::Color::Rgb{0, 0, 1});
  gs.ncolor = model::Color(model::Color::Cmyk{0, 0, 0, 1});
  parser::PSLiteral tag("Artifact");
  interp::PropertyList props;
  props.emplace("MCID", interp::PDFStackValue(std::int64_t{9}));
  dev.begin_tag(parser::PSLiteral("Outer"), &props);
  dev.begin_tag(tag, nullptr);
  std::vector<PathSegment> path{M{0, 0}, C{1, 1, 2, 2, 3, 0}, L{4, 4}, H{}};
  // The flags are stroke, fill and even-odd, here false, true and true.
  dev.paint_path(gs, false, true, true, path);
  dev.end_page(0);
  const auto curves = items_of<LTCurve>(dev.get_result().iter());
  ASSERT_EQ(curves.size(), 1u);
  const LTCurve& cv = *curves[0];
  // Only segment end points are kept: the curve's control points (1 1) and (2 2) appear only in
  // the original path, and the close adds the start (100 0) again.
  EXPECT_EQ(cv.pts, (Pts{{100, 0}, {103, 0}, {104, 4}, {100, 0}}));
  EXPECT_EQ(cv.linewidth, 2.5);
  EXPECT_FALSE(cv.stroke);
  EXPECT_TRUE(cv.fill);
  EXPECT_TRUE(cv.evenodd);
  EXPECT_EQ(cv.stroking_color, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(cv.non_stroking_color, (std::vector<double>{0, 0, 0, 1}));
  EXPECT_EQ(cv.dashing_style, gs.dash);
  // The MCID 9 comes from the enclosing Outer section, and the tag comes from the innermost one,
  // Artifact.
  EXPECT_EQ(cv.mcid, 9);
  EXPECT_EQ(cv.tag, "Artifact");
  const OriginalPath want{{'m', {{100, 0}}}, {'c', {{101, 1}, {102, 2}, {103, 0}}}, {'l', {{104, 4}}}, {'h', {}}};
  EXPECT_EQ(cv.original_path, want);
}

TEST(PaintPath, ClosingRuleKeepsOriginalPath) {
  arena::PageArena arena;
  PDFTableCollector dev(std::nullopt, 1, arena);
  dev.begin_page(0, {0, 0, 612, 792}, utils::MATRIX_IDENTITY);
  model::PDFGraphicState gs;
  std::vector<PathSegment> path{M{0, 0}, L{5, 0}, L{5, 5}, L{0, 5}, L{0, 0}, H{}};
  dev.paint_path(gs, true, false, false, path);
  dev.end_page(0);
  auto page = dev.take_result();
  ASSERT_EQ(page->items.size(), 1u);
  const auto& r = std::get<arena::ArenaRect>(page->items[0]);
  ASSERT_TRUE(r.original_path);
  // The closing rule yields a rectangle, yet the original path keeps all six operators, including
  // the returning line and the h.
  EXPECT_EQ(r.original_path->size(), 6u);
  // A default graphic state leaves the dash style unset.
  EXPECT_FALSE(r.dashing_style);
}

TEST(PaintPath, WithoutContainerInternsColoursOnly) {
  arena::PageArena arena;
  PDFLayoutAnalyzer a(std::nullopt, 1, nullptr, arena);
  model::PDFGraphicState gs;
  gs.ncolor = model::Color(model::Color::Rgb{1, 1, 1});
  const auto ops = path_segments_to_path_ops(std::vector<PathSegment>{M{0, 0}, L{1, 1}});
  // No page is open, so nothing is recorded, yet colours are still interned: the arena holds two
  // afterwards.
  a.paint_path(gs, true, false, false, ops);
  EXPECT_EQ(arena.color_count(), 2u);
  EXPECT_FALSE(a.cur_item());
  EXPECT_FALSE(a.end_page_arena());
}

TEST(PaintPath, SegmentsToOps) {
  const auto ops = path_segments_to_path_ops(std::vector<PathSegment>{M{1, 2}, L{3, 4}, C{5, 6, 7, 8, 9, 10}, H{}});
  ASSERT_EQ(ops.size(), 4u);
  // Each op keeps its letter and a count of the operands it uses: six for a curve, none for a
  // close.
  EXPECT_EQ(std::string({ops[0].letter, ops[1].letter, ops[2].letter, ops[3].letter}), "mlch");
  EXPECT_EQ(ops[2].count, 6);
  EXPECT_EQ(ops[2].operands, (std::array<double, 6>{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(ops[3].count, 0);
  // In approx_eq, a difference of 9e-7 passes, one just over 1e-6 fails, and NaN is never equal to
  // NaN.
  EXPECT_TRUE(approx_eq(1, 1 + 9e-7));
  EXPECT_FALSE(approx_eq(1, 1 + 1e-6 + 1e-12));
  EXPECT_FALSE(approx_eq(NAN, NAN));
}

// Many sub-paths in one path cost time in proportion to their number.
TEST(PaintPath, ManySubpaths) {
  std::vector<PathSegment> path;
  // Each pair is its own sub-path, a vertical unit line at x = i, so 100000 lines are expected,
  // the last at x = 99999.
  for (int i = 0; i < 100000; ++i) {
    path.push_back(M{double(i), 0});
    path.push_back(L{double(i), 1});
  }
  const Recorded got = record(std::move(path));
  EXPECT_EQ(got.kinds.size(), 100000u);
  EXPECT_EQ(got.points.back(), (Pts{{99999, 0}, {99999, 1}}));
}

}  // namespace
}  // namespace vantrel::layout
