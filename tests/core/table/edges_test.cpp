/*
 * Drives the edge builders and the merge step one at a time. Rectangles, curve points, word boxes
 * and explicit lines become EdgeObj rules, and merge_edges snaps near rules to a shared position,
 * joins touching collinear pieces and drops unoriented ones; filter_edges then keeps rules by
 * orientation, type and length. Rules come from the fixture helpers v_edge(x, top, bottom) and
 * h_edge(x0, x1, y), and each test checks positions, spans and object types in output order.
 */
#include "layout/table/edges.h"

#include <gtest/gtest.h>

#include "table_fixtures.h"

namespace vantrel::table {
namespace {

// Width and height are taken from the corners, so the word rules see sizes that agree with the
// box.
WordObj word(double x0, double top, double x1, double bottom) {
  WordObj w;
  w.x0 = x0;
  w.top = top;
  w.x1 = x1;
  w.bottom = bottom;
  w.width = x1 - x0;
  w.height = bottom - top;
  return w;
}

// Sides come top, bottom, left, right: for the box x 10..30, y 20..50 the horizontal sides are 20
// wide and the vertical ones 30 tall.
TEST(Edges, RectSidesInOrder) {
  const auto e = rect_to_edges(BBox{10, 20, 30, 50});
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].orientation, Orientation::Horizontal);
  EXPECT_EQ(e[0].top, 20);
  EXPECT_EQ(e[0].width, 20);
  EXPECT_EQ(e[1].top, 50);
  EXPECT_EQ(e[1].bottom, 50);
  EXPECT_EQ(e[2].orientation, Orientation::Vertical);
  EXPECT_EQ(e[2].x0, 10);
  EXPECT_EQ(e[2].height, 30);
  EXPECT_EQ(e[3].x0, 30);
  for (const auto& x : e) EXPECT_EQ(x.object_type, "rect_edge");
}

// Each pair of neighbouring points makes one segment, so four points give three. Equal x is
// vertical and equal y horizontal; (10,10) to (20,30) gets no orientation but still keeps its 10
// by 20 bounding box. One point gives nothing.
TEST(Edges, CurveSegmentsGetOrientationOrNone) {
  const std::vector<Point> pts{{0, 0}, {0, 10}, {10, 10}, {20, 30}};
  const auto e = curve_to_edges(pts, edge_type::kCurveEdge);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].orientation, Orientation::Vertical);
  EXPECT_EQ(e[1].orientation, Orientation::Horizontal);
  EXPECT_FALSE(e[2].orientation.has_value());
  EXPECT_EQ(e[2].x0, 10);
  EXPECT_EQ(e[2].x1, 20);
  EXPECT_EQ(e[2].top, 10);
  EXPECT_EQ(e[2].bottom, 30);
  EXPECT_EQ(e[2].width, 10);
  EXPECT_EQ(e[2].height, 20);
  EXPECT_TRUE(curve_to_edges(std::vector<Point>{{1, 1}}, edge_type::kCurveEdge).empty());
}

// Verticals at 100 and 102 lie within the snap tolerance of 3, and both move to 101; 110 is 8 from
// 102 and stays. The two rules at 101 (0..10 and 20..30) are 10 apart, beyond the join tolerance,
// so they stay separate.
TEST(Edges, SnapMovesClustersToTheirMean) {
  const auto out = merge_edges({v_edge(100, 0, 10), v_edge(102, 20, 30), v_edge(110, 0, 10), h_edge(0, 10, 5),
                                h_edge(0, 10, 6)},
                               3, 0, 3, 3);
  // horizontal groups first (not snapped: snap_y 0), then vertical by x
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].top, 5);
  EXPECT_EQ(out[1].top, 6);
  EXPECT_EQ(out[2].x0, 101);
  EXPECT_EQ(out[2].x1, 101);
  EXPECT_EQ(out[2].top, 0);
  EXPECT_EQ(out[3].x0, 101);
  EXPECT_EQ(out[3].top, 20);
  EXPECT_EQ(out[4].x0, 110);
}

// With a join tolerance of 3, a gap of 2 joins and a gap of 4 does not. A piece inside another
// vanishes, and width is recomputed from the joined span.
TEST(Edges, JoinAbsorbsTouchingPieces) {
  struct Case {
    std::vector<EdgeObj> in;
    std::vector<std::pair<double, double>> spans;
  };
  const Case cases[] = {
      {{h_edge(0, 10, 5), h_edge(12, 20, 5)}, {{0, 20}}},
      {{h_edge(0, 10, 5), h_edge(14, 20, 5)}, {{0, 10}, {14, 20}}},
      {{h_edge(0, 10, 5), h_edge(2, 8, 5)}, {{0, 10}}},
      {{h_edge(12, 20, 5), h_edge(0, 10, 5)}, {{0, 20}}},  // sorted by start first
  };
  for (const Case& c : cases) {
    const auto out = merge_edges(c.in, 0, 0, 3, 3);
    ASSERT_EQ(out.size(), c.spans.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].x0, c.spans[i].first);
      EXPECT_EQ(out[i].x1, c.spans[i].second);
      EXPECT_EQ(out[i].width, c.spans[i].second - c.spans[i].first);
    }
  }
}

// The pieces overlap and join into 0..30, keeping the rect_edge type of the piece that starts
// first.
TEST(Edges, FirstPieceOfARunDecidesTheType) {
  const auto out = merge_edges({h_edge(0, 10, 5, edge_type::kRectEdge), h_edge(5, 30, 5, edge_type::kLine)}, 0, 0, 3, 3);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].object_type, "rect_edge");
  EXPECT_EQ(out[0].x1, 30);
}

// The slanted edge is dropped, leaving four: horizontals by top (1, 9) before verticals by x (20,
// 50).
TEST(Edges, JoinDropsEdgesWithoutOrientationAndOrdersByPosition) {
  EdgeObj slanted = h_edge(0, 10, 5);
  slanted.orientation.reset();
  const auto out = merge_edges({v_edge(50, 0, 10), slanted, h_edge(0, 10, 9), v_edge(20, 5, 10), h_edge(3, 4, 1)}, 0,
                               0, 3, 3);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].top, 1);
  EXPECT_EQ(out[1].top, 9);
  EXPECT_EQ(out[2].x0, 20);
  EXPECT_EQ(out[3].x0, 50);
}

// Each word row gives a rule at its top and one at its bottom. Every rule spans from the leftmost
// word start (10) to the rightmost word end (90).
TEST(Edges, WordRowsGiveSpanningRules) {
  const auto out = words_to_edges_h({word(10, 0, 20, 8), word(50, 30, 90, 38)}, 1);
  ASSERT_EQ(out.size(), 4u);
  const double tops[] = {0, 8, 30, 38};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].top, tops[i]);
    EXPECT_EQ(out[i].x0, 10);
    EXPECT_EQ(out[i].x1, 90);
    EXPECT_EQ(out[i].object_type, "word_edge");
  }
}

// Two words sharing x0 10 fall short of the threshold of 3. With two columns of three, rules come
// at the left edges 10 and 60 plus the rightmost column's right edge 70, each spanning the words
// from top 0 to bottom 48.
TEST(Edges, WordColumnsNeedTheThreshold) {
  const std::vector<WordObj> two{word(10, 0, 20, 8), word(10, 20, 25, 28)};
  EXPECT_TRUE(words_to_edges_v(two, 3).empty());
  const std::vector<WordObj> three{word(10, 0, 20, 8), word(10, 20, 25, 28), word(10, 40, 22, 48),
                                   word(60, 0, 70, 8), word(60, 20, 70, 28), word(60, 40, 70, 48)};
  const auto out = words_to_edges_v(three, 3);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].x0, 10);
  EXPECT_EQ(out[1].x0, 60);
  EXPECT_EQ(out[2].x0, 70);  // the right end of the rightmost column
  for (const auto& e : out) {
    EXPECT_EQ(e.top, 0);
    EXPECT_EQ(e.bottom, 48);
  }
}

// Asked for vertical rules, a coordinate becomes a rule over the page height (0..792). The
// rectangle gives its left (x 1) and right (x 3) sides, and the horizontal edge yields nothing, so
// there are three rules.
TEST(Edges, ExplicitLines) {
  const BBox page{0, 0, 612, 792};
  std::vector<ExplicitLine> v{{ExplicitLine::Coord{100}}, {ExplicitLine::Rect{BBox{1, 2, 3, 4}}},
                              {ExplicitLine::Edge{h_edge(0, 5, 5)}}};
  const auto out = explicit_edges(v, Orientation::Vertical, page);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].x0, 100);
  EXPECT_EQ(out[0].top, 0);
  EXPECT_EQ(out[0].bottom, 792);
  EXPECT_EQ(out[0].height, 792);
  EXPECT_EQ(out[0].object_type, "explicit_edge");
  EXPECT_EQ(out[1].x0, 1);
  EXPECT_EQ(out[2].x0, 3);
}

// Lengths are held against the minimum 1.0: the 0.5 vertical goes and the vertical of exactly 1
// stays. Asking for the line type then drops that rect_edge vertical.
TEST(Edges, FilterByOrientationTypeAndLength) {
  const std::vector<EdgeObj> e{v_edge(0, 0, 0.5), v_edge(0, 0, 1, edge_type::kRectEdge), h_edge(0, 2, 0)};
  EXPECT_EQ(filter_edges(e, Orientation::Vertical, std::nullopt, 1.0).size(), 1u);
  EXPECT_EQ(filter_edges(e, Orientation::Vertical, edge_type::kLine, 1.0).size(), 0u);
  EXPECT_EQ(filter_edges(e, std::nullopt, std::nullopt, 1.0).size(), 2u);
}

}  // namespace
}  // namespace vantrel::table
