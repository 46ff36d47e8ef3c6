/*
 * Runs the whole table search, from chars, edges and page geometry to cell texts, through
 * extract_tables_from_objects and TableFinder. The tests cover grids with text, the lines and text
 * strategies, explicit lines, short and split rules, cropping to the page, table order and
 * non-finite or extreme coordinates. CountingLookup wraps a PageArena and counts string
 * resolutions, which shows whether the search read any text to build words. Grids are built from
 * v_edge and h_edge, and chars are fixed 5 by 10 boxes interned in the lookup's arena.
 */
#include "layout/table/finder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <random>

#include "arena/page_arena.h"
#include "table_fixtures.h"

namespace vantrel::table {
namespace {

// A lookup that counts resolutions, to see whether words were extracted.
class CountingLookup final : public arena::ArenaLookup {
 public:
  // Every resolution bumps calls; the counter is mutable because resolve is const.
  std::string_view resolve(arena::StringId id) const override {
    ++calls;
    return arena.resolve(id);
  }
  std::span<const double> color(arena::ColorId id) const override { return arena.color(id); }
  arena::PageArena arena;
  mutable int calls = 0;
};

// Lays out cols by rows cells of w by h from (x0, top), using cols + 1 verticals and rows + 1
// horizontals. For example, grid(100, 100, 2, 2) covers x 100..200 and y 100..140.
std::vector<EdgeObj> grid(double x0, double top, int cols, int rows, double w = 50, double h = 20) {
  std::vector<EdgeObj> e;
  for (int c = 0; c <= cols; ++c) e.push_back(v_edge(x0 + c * w, top, top + rows * h));
  for (int r = 0; r <= rows; ++r) e.push_back(h_edge(x0, x0 + cols * w, top + r * h));
  return e;
}

// A 612 by 792 page whose page box equals its mediabox.
PageGeometry letter(bool force_crop = false) {
  PageGeometry g;
  g.page_bbox = g.mediabox = {0, 0, 612, 792};
  g.force_crop = force_crop;
  return g;
}

CharObj ch(arena::PageArena& a, std::string_view t, double x0, double top) {
  CharObj c;
  c.text = a.intern(t);
  c.x0 = x0;
  c.x1 = x0 + 5;
  c.top = top;
  c.bottom = top + 10;
  c.width = 5;
  c.height = 10;
  c.size = 10;
  return c;
}

// The cells split at x 150 and y 120. a (105..110) and b (110..115) both sit in the top-left cell
// and read "ab", while c at 155, 125 lands bottom-right. The other two cells read as empty
// strings.
TEST(Finder, GridWithTextAndAnEmptyCell) {
  CountingLookup l;
  std::vector<CharObj> chars{ch(l.arena, "a", 105, 105), ch(l.arena, "b", 110, 105), ch(l.arena, "c", 155, 125)};
  const auto tables = extract_tables_from_objects(chars, grid(100, 100, 2, 2), letter(), TableSettings{}, l);
  ASSERT_EQ(tables.size(), 1u);
  const ExtractedTable expected{{std::string("ab"), std::string()}, {std::string(), std::string("c")}};
  EXPECT_EQ(tables[0], expected);
}

// With the default lines strategy and no edges, nothing is found and no string is resolved, so no
// words were built.
TEST(Finder, NoEdgesNoTablesAndNoWords) {
  CountingLookup l;
  std::vector<CharObj> chars{ch(l.arena, "a", 105, 105)};
  EXPECT_TRUE(extract_tables_from_objects(chars, {}, letter(), TableSettings{}, l).empty());
  EXPECT_EQ(l.calls, 0);
  TableSettings text;
  text.vertical_strategy = "text";
  extract_tables_from_objects(chars, {}, letter(), text, l);
  // This holds the resolutions from one text-strategy run; the next run uses text on both sides
  // and adds exactly this many again.
  const int one_side = l.calls;
  EXPECT_GT(one_side, 0);
  text.horizontal_strategy = "text";
  extract_tables_from_objects(chars, {}, letter(), text, l);
  EXPECT_EQ(l.calls, 2 * one_side);  // words made once for both sides
}

// Strategy names are matched exactly: "Lines" and "explicit" ignore the painted verticals, so the
// grid alone gives no table.
TEST(Finder, UnknownStrategiesGiveOnlyExplicitLines) {
  CountingLookup l;
  for (const char* strategy : {"Lines", "explicit"}) {
    TableSettings s;
    s.vertical_strategy = strategy;
    EXPECT_TRUE(extract_tables_from_objects({}, grid(100, 100, 2, 2), letter(), s, l).empty()) << strategy;
    // Explicit verticals at the grid's columns pair with the grid's horizontals, which the default
    // lines strategy still finds, giving the two-row table back.
    for (double x : {100.0, 150.0, 200.0}) s.explicit_vertical_lines.push_back({ExplicitLine::Coord{x}});
    const auto tables = extract_tables_from_objects({}, grid(100, 100, 2, 2), letter(), s, l);
    ASSERT_EQ(tables.size(), 1u) << strategy;
    EXPECT_EQ(tables[0].size(), 2u);
  }
}

// The grid's longest rule is 100, so a minimum of 500 removes them all.
TEST(Finder, ShortEdgesAreDroppedAfterMerging) {
  CountingLookup l;
  TableSettings s;
  s.edge_min_length = 500;  // longer than every rule of the grid
  EXPECT_TRUE(extract_tables_from_objects({}, grid(100, 100, 2, 2), letter(), s, l).empty());
  // Two pieces of 2 units each, 0.5 apart, join into one rule long enough.
  TableSettings joined;
  // The left rule is rebuilt as 100..120 and 121..140, a gap of 1; the default settings still give
  // one table of two rows.
  std::vector<EdgeObj> e = grid(100, 100, 2, 2);
  e.erase(e.begin());  // the left rule, replaced by pieces
  e.push_back(v_edge(100, 100, 120));
  e.push_back(v_edge(100, 121, 140));
  const auto tables = extract_tables_from_objects({}, e, letter(), joined, l);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].size(), 2u);
}

TEST(Finder, ForceCropKeepsTablesOverlappingThePage) {
  CountingLookup l;
  std::vector<EdgeObj> e = grid(100, 100, 2, 2);
  for (const EdgeObj& x : grid(700, 100, 2, 2)) e.push_back(x);   // beyond the right side
  for (const EdgeObj& x : grid(580, 300, 2, 2)) e.push_back(x);   // across the border
  for (const EdgeObj& x : grid(512, 500, 2, 2)) e.push_back(x);   // touching the side only
  EXPECT_EQ(extract_tables_from_objects({}, e, letter(false), TableSettings{}, l).size(), 4u);
  EXPECT_EQ(extract_tables_from_objects({}, e, letter(true), TableSettings{}, l).size(), 3u);
  // Narrowing the page to 600 still keeps three tables: 512..612 and 580..680 overlap it, and
  // 700..800 does not.
  PageGeometry g = letter(true);
  g.page_bbox = {0, 0, 600, 792};
  EXPECT_EQ(extract_tables_from_objects({}, e, g, TableSettings{}, l).size(), 3u);
}

// The small grid spans y 50..70 and sorts first by top. The two grids at top 100 follow by x, 100
// before 300.
TEST(Finder, TablesComeInTopThenLeftOrder) {
  CountingLookup l;
  std::vector<EdgeObj> e = grid(300, 100, 2, 2);
  for (const EdgeObj& x : grid(100, 100, 2, 3)) e.push_back(x);
  for (const EdgeObj& x : grid(100, 50, 3, 1, 30, 20)) e.push_back(x);
  const auto finder = TableFinder::from_objects({}, e, letter(), TableSettings{}, l);
  const auto tables = finder.find_tables();
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].bbox().top, 50);
  EXPECT_EQ(tables[1].bbox().x0, 100);
  EXPECT_EQ(tables[2].bbox().x0, 300);
}

// One rule at infinity or NaN leaves the page's tables as they were.
TEST(Finder, NonFiniteEdgeDoesNotVoidThePage) {
  CountingLookup l;
  const double bad[] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (double b : bad) {
    std::vector<EdgeObj> e = grid(100, 100, 2, 2);
    // Both bad rules reach across the grid's area, yet only the grid's table remains.
    e.push_back(v_edge(b, 0, 700));
    e.push_back(h_edge(0, b, 300));
    EXPECT_EQ(extract_tables_from_objects({}, e, letter(), TableSettings{}, l).size(), 1u) << b;
  }
}

TEST(Finder, TextStrategyFindsAlignedColumns) {
  CountingLookup l;
  std::vector<CharObj> chars;
  const char* cells[3][3] = {{"aa", "bb", "cc"}, {"dd", "ee", "ff"}, {"gg", "hh", "ii"}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The two letters of a word abut (5 apart, 5 wide), so they form one word. Words sit 80
      // apart in x, and rows 20 apart in y, each 10 tall.
      for (int k = 0; k < 2; ++k) chars.push_back(ch(l.arena, std::string_view(cells[r][c] + k, 1), 100 + 80 * c + 5 * k, 100 + 20 * r));
    }
  }
  TableSettings s;
  s.vertical_strategy = s.horizontal_strategy = "text";
  const auto tables = extract_tables_from_objects(chars, {}, letter(), s, l);
  ASSERT_EQ(tables.size(), 1u);
  // Rules at the top and bottom of every word row: the gaps between rows
  // are rows of empty cells.
  ASSERT_EQ(tables[0].size(), 5u);
  // Word row r is table row 2r, so "ee" (word row 1, column 1) is at [2][1].
  EXPECT_EQ(tables[0][2][1], std::optional<std::string>("ee"));
  EXPECT_EQ(tables[0][4][2], std::optional<std::string>("ii"));
  EXPECT_EQ(tables[0][1][1], std::optional<std::string>(""));
}

// Hostile coordinates anywhere (NaN, infinities, huge and tiny values) in
// chars and edges, through every strategy and both text modes: no crash, no
// hang, and the same result on a second run.
TEST(Finder, HostileCoordinatesAreSafe) {
  std::mt19937_64 rng(5);
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e308, -1e308, 1e-310, 0.0, -0.0};
  // One draw in ten is a special value; the rest are uniform between lo and hi.
  auto value = [&](double lo, double hi) {
    if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) return specials[rng() % std::size(specials)];
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  // Rounds vary the setup: text strategies every third round, layout mode on even rounds, changed
  // directions and tolerance ratio every fourth round, and forced cropping every fifth.
  for (int round = 0; round < 60; ++round) {
    CountingLookup l;
    std::vector<CharObj> chars;
    for (int i = 0; i < 80; ++i) {
      // Every seventh char is a space and every fifth is not upright; x1, bottom and size are
      // drawn from the same mixed values.
      CharObj c = ch(l.arena, (i % 7) ? "x" : " ", value(0, 600), value(0, 780));
      c.x1 = value(c.x0, c.x0 + 10);
      c.bottom = value(c.top, c.top + 10);
      c.size = value(0, 20);
      c.upright = (i % 5) != 0;
      chars.push_back(c);
    }
    std::vector<EdgeObj> edges;
    for (int i = 0; i < 60; ++i) {
      const double a = value(0, 600), b = value(0, 600), y = value(0, 780);
      edges.push_back(i % 2 ? v_edge(a, y, value(y, y + 300)) : h_edge(a, b, y));
    }
    TableSettings s;
    if (round % 3 == 1) s.vertical_strategy = s.horizontal_strategy = "text";
    s.text_settings.layout = round % 2 == 0;
    if (round % 4 == 3) {
      s.text_settings.line_dir = TextDir::Ltr;
      s.text_settings.char_dir = TextDir::Btt;
      s.text_settings.x_tolerance_ratio = 0.5;
    }
    s.explicit_vertical_lines.push_back({ExplicitLine::Coord{value(0, 600)}});
    PageGeometry g = letter(round % 5 == 0);
    // A second run on the same input must give the same tables.
    const auto first = extract_tables_from_objects(chars, edges, g, s, l);
    const auto second = extract_tables_from_objects(chars, edges, g, s, l);
    EXPECT_EQ(first, second);
  }
}

}  // namespace
}  // namespace vantrel::table
