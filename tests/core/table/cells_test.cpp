#include "layout/table/cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "layout/table/intersections.h"
#include "layout/table/table.h"
#include "table_fixtures.h"

namespace vantrel::table {
namespace {

std::vector<BBox> cells_of(const std::vector<EdgeObj>& edges) {
  const auto r = edges_to_intersections(edges, 3, 3);
  return intersections_to_cells(r.intersections, r.store);
}

bool same(const BBox& a, const BBox& b) {
  return a.x0 == b.x0 && a.top == b.top && a.x1 == b.x1 && a.bottom == b.bottom;
}

// Rules of a grid: vertical lines at xs spanning ys, horizontal at ys spanning xs.
std::vector<EdgeObj> grid(const std::vector<double>& xs, const std::vector<double>& ys) {
  std::vector<EdgeObj> e;
  for (double x : xs) e.push_back(v_edge(x, ys.front(), ys.back()));
  for (double y : ys) e.push_back(h_edge(xs.front(), xs.back(), y));
  return e;
}

TEST(Cells, NoPointsNoCells) {
  EXPECT_TRUE(cells_of({}).empty());
  EXPECT_TRUE(cells_to_tables({}).empty());
}

TEST(Cells, OneRectangleIsOneCellFromItsTopLeft) {
  const auto cells = cells_of(grid({0, 10}, {0, 20}));
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_TRUE(same(cells[0], BBox{0, 0, 10, 20}));
  EXPECT_TRUE(cells_to_tables(cells).empty());  // a one-cell table is dropped
}

TEST(Cells, TwoByTwoGridInPointOrder) {
  const auto cells = cells_of(grid({0, 10, 30}, {0, 20, 25}));
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_TRUE(same(cells[0], BBox{0, 0, 10, 20}));
  EXPECT_TRUE(same(cells[1], BBox{0, 20, 10, 25}));
  EXPECT_TRUE(same(cells[2], BBox{10, 0, 30, 20}));
  EXPECT_TRUE(same(cells[3], BBox{10, 20, 30, 25}));
  const auto tables = cells_to_tables(cells);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells.size(), 4u);
  EXPECT_EQ(tables[0].rows().size(), 2u);
}

TEST(Cells, MissingRuleFallsThroughToTheNextBottom) {
  // The middle horizontal rule covers only the left column: the right column
  // is one tall cell, the left column two.
  std::vector<EdgeObj> e{v_edge(0, 0, 40), v_edge(10, 0, 40), v_edge(30, 0, 40), h_edge(0, 30, 0),
                         h_edge(0, 10, 20), h_edge(0, 30, 40)};
  const auto cells = cells_of(e);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_TRUE(same(cells[0], BBox{0, 0, 10, 20}));
  EXPECT_TRUE(same(cells[1], BBox{0, 20, 10, 40}));
  EXPECT_TRUE(same(cells[2], BBox{10, 0, 30, 40}));
}

TEST(Cells, DuplicatedEdgesActAsOne) {
  auto e = grid({0, 10, 30}, {0, 20, 25});
  const auto copy = e;
  e.insert(e.end(), copy.begin(), copy.end());
  EXPECT_EQ(cells_of(e).size(), 4u);
}

TEST(Tables, CornerContactGroupsAndOrder) {
  // Two cells meeting at one corner: one table. A separate pair further up
  // and right sorts first by its smaller top.
  const std::vector<BBox> cells{{0, 100, 10, 110}, {10, 110, 20, 120},  // corner contact
                                {50, 0, 60, 10},   {60, 0, 70, 10},     // shared side
                                {200, 200, 210, 210},                   // alone: dropped
                                {0, 300, 10, 310}, {10.001, 300, 20, 310}};  // gap: two singles
  const auto tables = cells_to_tables(cells);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].cells[0].x0, 50);
  EXPECT_EQ(tables[1].cells[0].x0, 0);
  EXPECT_EQ(tables[1].cells.size(), 2u);
}

TEST(Rows, SpanningCellLeavesAnAbsentSlot) {
  Table t{{{0, 0, 50, 10}, {50, 0, 100, 10}, {0, 10, 100, 20}}};
  const auto rows = t.rows();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].cells.size(), 2u);
  EXPECT_TRUE(rows[0].cells[0] && rows[0].cells[1]);
  EXPECT_TRUE(rows[1].cells[0].has_value());
  EXPECT_FALSE(rows[1].cells[1].has_value());
}

TEST(Rows, TopsWithinEpsilonShareARow) {
  const double eps = 2.220446049250313e-16;
  Table near{{{0, 0.1, 5, 2}, {5, std::nextafter(0.1, 1.0), 10, 2}}};  // one ulp, below eps
  EXPECT_EQ(near.rows().size(), 1u);
  Table apart{{{0, 0.0, 5, 2}, {5, 4 * eps, 10, 2}}};
  EXPECT_EQ(apart.rows().size(), 2u);
  EXPECT_TRUE(Table{}.rows().empty());
}

CharObj ch(double x0, double top, double x1, double bottom) {
  CharObj c;
  c.x0 = x0;
  c.top = top;
  c.x1 = x1;
  c.bottom = bottom;
  return c;
}

TEST(Rows, CharsGoToCellsByHalfOpenCentre) {
  // Side by side cells 0..10 and 10..20, stacked below 0..20 from 10 to 20.
  const std::vector<BBox> cells{{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 10, 20, 20}};
  const std::vector<CharObj> chars{
      ch(9, 2, 11, 4),    // centre x 10: the right-hand cell
      ch(2, 9, 4, 11),    // centre y 10: the lower cell
      ch(19, 12, 21, 14), // centre x 20: on the right border, no cell
      ch(2, 19, 4, 21),   // centre y 20: on the bottom border, no cell
      ch(1, 1, 3, 3),
  };
  const auto ids = assign_chars_to_cells(cells, chars);
  EXPECT_EQ(ids[0], (std::vector<CharId>{4}));
  EXPECT_EQ(ids[1], (std::vector<CharId>{0}));
  EXPECT_EQ(ids[2], (std::vector<CharId>{1}));
}

TEST(Rows, OverlappingCellsBothGetTheChar) {
  const std::vector<BBox> cells{{0, 0, 10, 10}, {0, 0, 10, 10}, {5, 0, 20, 10}, {1, 1, 9, 9}, {2, 2, 8, 8}};
  const auto ids = assign_chars_to_cells(cells, {ch(6, 4, 7, 6), ch(0, 0, 1, 1)});
  EXPECT_EQ(ids[0], (std::vector<CharId>{0, 1}));
  EXPECT_EQ(ids[1], (std::vector<CharId>{0, 1}));
  EXPECT_EQ(ids[2], (std::vector<CharId>{0}));
  EXPECT_EQ(ids[3], (std::vector<CharId>{0}));
  EXPECT_EQ(ids[4], (std::vector<CharId>{0}));
}

// Wide rows (many cells active at once) and overlapping, wide or reversed
// cells: the same assignment as testing every char against every cell.
TEST(Rows, CharAssignmentMatchesTheAllPairsTest) {
  std::mt19937_64 rng(99);
  for (int round = 0; round < 40; ++round) {
    std::uniform_real_distribution<double> pos(0, 500), size(0.5, round % 4 == 0 ? 400 : 12);
    std::vector<BBox> cells;
    const int ncells = 20 + round * 10;
    for (int i = 0; i < ncells; ++i) {
      const double x = std::round(pos(rng)), y = std::round(pos(rng) / 10);
      cells.push_back({x, y, x + std::round(size(rng)), y + std::round(size(rng))});
    }
    if (round % 5 == 1) cells.push_back({300, 0, 200, 50});  // reversed: holds nothing
    if (round % 7 == 2) cells.push_back({0, 0, std::numeric_limits<double>::infinity(), 60});
    std::vector<CharObj> chars;
    for (int i = 0; i < 600; ++i) {
      const double x = std::round(pos(rng)) - 1, y = std::round(pos(rng) / 8) - 1;
      chars.push_back(ch(x, y, x + 2, y + 2));  // centres on whole numbers: on borders often
    }
    chars.push_back(ch(std::numeric_limits<double>::quiet_NaN(), 1, 2, 3));
    const auto got = assign_chars_to_cells(cells, chars);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      std::vector<CharId> want;
      for (CharId i = 0; i < chars.size(); ++i) {
        const double h = (chars[i].x0 + chars[i].x1) * 0.5, v = (chars[i].top + chars[i].bottom) * 0.5;
        if (cells[c].x0 <= h && h < cells[c].x1 && cells[c].top <= v && v < cells[c].bottom) want.push_back(i);
      }
      ASSERT_EQ(got[c], want) << "round " << round << " cell " << c;
    }
  }
}

}  // namespace
}  // namespace vantrel::table
