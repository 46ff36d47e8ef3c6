/*
 * Turns an arena page into the chars and edges that the table search works on, and checks the
 * rules it shares with objects a caller gives directly. Chars and drawn items move from the
 * bottom-up PDF frame into a top-left frame: x shifts by the mediabox's left side, y is measured
 * down from its top, and doctop adds the page's initial offset. Lines, rectangles and curve
 * segments become edges, figures are walked in place, images add nothing, and a crop box clips
 * what is kept. Further tests cover the crop box threshold, the skip policy and TableSettings
 * defaults.
 */
#include "layout/table/page_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "arena/page_arena.h"
#include "arena/types.h"

namespace vantrel::table {
namespace {

// doctop defaults to 0, so top and doctop match unless a test sets it.
PageGeometry geometry(std::array<double, 4> mediabox, std::array<double, 4> page_bbox, double doctop = 0) {
  PageGeometry g;
  g.mediabox = mediabox;
  g.page_bbox = page_bbox;
  g.initial_doctop = doctop;
  return g;
}

// The two boxes are equal, so there is no crop box and nothing is clipped.
const PageGeometry kLetter = geometry({0, 0, 612, 792}, {0, 0, 612, 792});

// arena is declared before page so it is built first, because page's initializer calls
// arena.bump().
struct Page {
  arena::PageArena arena;
  arena::ArenaPage page{arena.bump()};

  // Takes PDF coordinates, where y grows upward, and adds a size 12 char with interned text.
  void chr(double x0, double y0, double x1, double y1, std::string_view text = "x") {
    arena::ArenaChar c;
    c.bbox = {x0, y0, x1, y1};
    c.text = arena.intern(text);
    c.size = 12;
    page.add(arena::ArenaItem(c));
  }
  static arena::ArenaItem line(double ax, double ay, double bx, double by) {
    arena::ArenaLine l;
    l.p0 = {ax, ay};
    l.p1 = {bx, by};
    return arena::ArenaItem(std::move(l));
  }
};

// Against a 792 top, y 700..712 flips to top 80 and bottom 92. doctop adds the initial 1000 to
// top, giving 1080.
TEST(PageObjects, CharsFlipIntoTheTopLeftFrame) {
  Page p;
  p.chr(10, 700, 20, 712);
  const auto [chars, edges] = collect_table_objects_from_arena(p.page, geometry({0, 0, 612, 792}, {0, 0, 612, 792}, 1000));
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].x0, 10);
  EXPECT_EQ(chars[0].x1, 20);
  EXPECT_EQ(chars[0].top, 80);
  EXPECT_EQ(chars[0].bottom, 92);
  EXPECT_EQ(chars[0].doctop, 1080);
  EXPECT_EQ(chars[0].size, 12);
  EXPECT_EQ(p.arena.resolve(chars[0].text), "x");
  EXPECT_TRUE(edges.empty());
}

// With mediabox (10, 20, 622, 812), x shifts by 10 to 10..110. y 0 is measured down from the
// mediabox top at 812, so top and bottom are both 812.
TEST(PageObjects, MediaboxOffsets) {
  Page p;
  p.page.add(Page::line(0, 0, 100, 0));
  const auto [chars, edges] = collect_table_objects_from_arena(p.page, geometry({10, 20, 622, 812}, {10, 20, 622, 812}));
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_EQ(edges[0].orientation, Orientation::Horizontal);
  EXPECT_EQ(edges[0].x0, 10);
  EXPECT_EQ(edges[0].x1, 110);
  EXPECT_EQ(edges[0].top, 812);
  EXPECT_EQ(edges[0].bottom, 812);
}

// Eight edges are expected, in page order: the line, the rectangle's four sides, one curve
// segment, the figure's line and the last line. The image adds none.
TEST(PageObjects, LinesRectsCurvesAndFigures) {
  Page p;
  p.page.add(Page::line(100, 100, 50, 200));  // diagonal: vertical, full box
  arena::ArenaRect r;
  r.bbox = {30, 50, 10, 20};  // unordered corners
  p.page.add(arena::ArenaItem(std::move(r)));
  arena::ArenaCurve c;
  c.pts = {{0, 0}, {10, 20}};
  p.page.add(arena::ArenaItem(std::move(c)));
  arena::ArenaImage img;
  img.bbox = {0, 0, 612, 792};
  p.page.add(arena::ArenaItem(std::move(img)));
  arena::ArenaFigure fig(p.arena.bump());
  fig.items.push_back(Page::line(0, 5, 10, 5));
  p.page.add(arena::ArenaItem(std::move(fig)));
  p.page.add(Page::line(0, 6, 10, 6));
  const auto [chars, edges] = collect_table_objects_from_arena(p.page, kLetter);
  ASSERT_EQ(edges.size(), 8u);
  EXPECT_EQ(edges[0].orientation, Orientation::Vertical);
  EXPECT_EQ(edges[0].x0, 50);
  EXPECT_EQ(edges[0].x1, 100);
  // y 100..200 flips to 592..692 against the 792 top.
  EXPECT_EQ(edges[0].top, 592);
  EXPECT_EQ(edges[0].bottom, 692);
  EXPECT_EQ(edges[0].object_type, "line");
  EXPECT_EQ(edges[1].object_type, "rect_edge");
  EXPECT_EQ(edges[1].top, 742);  // the rectangle's top side (y 50)
  EXPECT_EQ(edges[3].x0, 10);
  EXPECT_FALSE(edges[5].orientation.has_value());  // the slanted curve segment
  EXPECT_EQ(edges[5].object_type, "curve_edge");
  EXPECT_EQ(edges[6].top, 787);  // the figure's line, where the figure stood
  EXPECT_EQ(edges[7].top, 786);
}

// The rules shared with the page objects a caller gives as dictionaries:
// the box is used as given, sizes are absolute, and a line is horizontal
// within the double epsilon, like a curve segment.
TEST(PageObjects, SharedRulesForGivenObjects) {
  // A line is horizontal only when its top and bottom differ by less than epsilon: half of epsilon
  // passes, a full epsilon does not.
  const double eps = std::numeric_limits<double>::epsilon();
  struct Case {
    BBox box;
    Orientation orientation;
  } cases[] = {
      {{0, 5, 10, 5}, Orientation::Horizontal},
      {{0, 0.5 * eps, 10, 0}, Orientation::Horizontal},
      {{0, eps, 10, 0}, Orientation::Vertical},
      {{10, 5, 0, 6}, Orientation::Vertical},  // slanted, corners reversed
      {{3, 0, 3, 9}, Orientation::Vertical},
  };
  for (const Case& c : cases) {
    const EdgeObj e = line_edge(c.box);
    EXPECT_EQ(e.orientation, c.orientation) << c.box.top << " " << c.box.bottom;
    EXPECT_EQ(e.width, std::abs(c.box.x1 - c.box.x0));
    EXPECT_EQ(e.height, std::abs(c.box.bottom - c.box.top));
    EXPECT_EQ(e.object_type, "line");
  }
  // Unordered corners still give sides of width 20 and height 30.
  const auto sides = rect_edges(BBox{30, 50, 10, 20});
  ASSERT_EQ(sides.size(), 4u);
  EXPECT_EQ(sides[0].width, 20);
  EXPECT_EQ(sides[2].height, 30);
  // The box is used as given: top 12 plus the doctop offset 100 gives 112. Width and height are
  // the absolute differences, 10 and 12.
  const CharObj ch = char_object(TextKey{}, BBox{20, 12, 10, 0}, 100, 9, false);
  EXPECT_EQ(ch.doctop, 112);
  EXPECT_EQ(ch.width, 10);
  EXPECT_EQ(ch.height, 12);
  EXPECT_EQ(ch.size, 9);
  EXPECT_FALSE(ch.upright);
}

// A crop box exists once the page box and mediabox differ by 1e-6 or more; a difference of 1e-7 is
// treated as equal.
TEST(PageObjects, CropBoxOnlyFromADifferenceOfAtLeast1e6) {
  EXPECT_FALSE(crop_box_of(geometry({0, 0, 612, 792}, {1e-7, 0, 612, 792})));
  EXPECT_TRUE(crop_box_of(geometry({0, 0, 612, 792}, {1e-6, 0, 612, 792})));
  Page p;
  p.chr(-50, -50, -40, -40);  // off the page, kept without a crop box
  EXPECT_EQ(collect_table_objects_from_arena(p.page, kLetter).first.size(), 1u);
}

// The page box {0, 50, 100, 400} differs from the mediabox, so clipping applies, and it works in
// the flipped top-left frame.
TEST(PageObjects, ClippingKeepsTheInsidePart) {
  Page p;
  p.chr(90, 700, 110, 712);                  // half outside on the right
  p.chr(300, 700, 310, 712);                 // wholly outside
  p.page.add(Page::line(50, 0, 50, 792));    // a zero-width rule across the box
  p.page.add(Page::line(500, 10, 500, 10));  // a point
  const auto g = geometry({0, 0, 612, 792}, {0, 50, 100, 400}, 7);
  const auto [chars, edges] = collect_table_objects_from_arena(p.page, g);
  // The first char is cut at x 100, leaving width 10. Its top 80 (792 - 712) is inside 50..400,
  // and its doctop is 7 + 80. The second char starts at 300 and is dropped.
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].x1, 100);
  EXPECT_EQ(chars[0].width, 10);
  EXPECT_EQ(chars[0].top, 80);
  EXPECT_EQ(chars[0].doctop, 87);
  // The rule at x 50 is clipped to 50..400, height 350; the point at x 500 is outside and dropped.
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_EQ(edges[0].top, 50);
  EXPECT_EQ(edges[0].bottom, 400);
  EXPECT_EQ(edges[0].height, 350);
  EXPECT_EQ(edges[0].orientation, Orientation::Vertical);
}

// Each round wraps the previous figure in a new one, so the single line ends up 100001 levels deep
// and must still come out as one edge.
TEST(PageObjects, DeeplyNestedFiguresAreWalkedWithoutRecursion) {
  Page p;
  arena::ArenaFigure inner(p.arena.bump());
  inner.items.push_back(Page::line(0, 5, 10, 5));
  for (int i = 0; i < 100000; ++i) {
    arena::ArenaFigure outer(p.arena.bump());
    outer.items.push_back(arena::ArenaItem(std::move(inner)));
    inner = std::move(outer);
  }
  p.page.add(arena::ArenaItem(std::move(inner)));
  EXPECT_EQ(collect_table_objects_from_arena(p.page, kLetter).second.size(), 1u);
}

// The cases show four rules. Never never skips. Auto skips a page without edges only when both
// strategies are lines. Always skips a page without edges even with text strategies. A page with
// edges is kept.
TEST(PageObjects, SkipPolicy) {
  struct Case {
    TableProbePolicy policy;
    const char* v;
    const char* h;
    bool has_edges;
    bool skip;
  };
  const Case cases[] = {
      {TableProbePolicy::Never, "lines", "lines", false, false},
      {TableProbePolicy::Auto, "lines", "text", false, false},
      {TableProbePolicy::Auto, "lines", "lines", false, true},
      {TableProbePolicy::Auto, "lines", "lines", true, false},
      {TableProbePolicy::Always, "text", "text", false, true},
      {TableProbePolicy::Always, "lines", "lines", true, false},
  };
  for (const Case& c : cases) {
    TableSettings s;
    s.probe_policy = c.policy;
    s.vertical_strategy = c.v;
    s.horizontal_strategy = c.h;
    EXPECT_EQ(should_skip_tables(s, c.has_edges), c.skip) << static_cast<int>(c.policy) << c.v << c.h;
  }
}

// Explicit lines make tables on pages that paint no rule: such a page is
// never skipped, under any policy, whichever list holds the lines.
TEST(PageObjects, SkipPolicyKeepsPagesWithExplicitLines) {
  for (TableProbePolicy policy : {TableProbePolicy::Auto, TableProbePolicy::Always}) {
    for (bool vertical : {true, false}) {
      TableSettings s;
      s.probe_policy = policy;
      (vertical ? s.explicit_vertical_lines : s.explicit_horizontal_lines)
          .push_back(ExplicitLine{ExplicitLine::Coord{10.0}});
      EXPECT_FALSE(should_skip_tables(s, false)) << static_cast<int>(policy) << vertical;
    }
  }
}

// Changing the copy's lines and strategy leaves s as it was.
TEST(Settings, Defaults) {
  const TableSettings s;
  EXPECT_EQ(s.vertical_strategy, "lines");
  EXPECT_EQ(s.horizontal_strategy, "lines");
  EXPECT_EQ(s.edge_min_length_prefilter, 1.0);
  EXPECT_EQ(s.edge_min_length, 3.0);
  EXPECT_EQ(s.snap_x_tolerance, 3.0);
  EXPECT_EQ(s.intersection_y_tolerance, 3.0);
  EXPECT_EQ(s.min_words_vertical, 3u);
  EXPECT_EQ(s.min_words_horizontal, 1u);
  EXPECT_EQ(s.probe_policy, TableProbePolicy::Auto);
  const TextSettings& t = s.text_settings;
  EXPECT_TRUE(t.vertical_ttb && t.horizontal_ltr && t.expand_ligatures);
  EXPECT_FALSE(t.layout || t.keep_blank_chars || t.use_text_flow);
  EXPECT_EQ(t.line_dir, TextDir::Ttb);
  EXPECT_EQ(t.char_dir, TextDir::Ltr);
  EXPECT_FALSE(t.line_dir_rotated || t.char_dir_rotated || t.x_tolerance_ratio || t.y_tolerance_ratio);
  EXPECT_TRUE(t.split_at_punctuation.empty());
  TableSettings copy = s;
  copy.explicit_vertical_lines.push_back({ExplicitLine::Coord{1}});
  copy.vertical_strategy = "text";
  EXPECT_TRUE(s.explicit_vertical_lines.empty());
  EXPECT_EQ(s.vertical_strategy, "lines");
}

}  // namespace
}  // namespace vantrel::table
