/*
 * Tests analyze on layout containers. Characters are grouped into lines and text boxes, and blank
 * characters become blank lines placed after the other items. Boxes are ordered by position when
 * boxes_flow is reset; otherwise hierarchical grouping orders and numbers them, falling back to
 * positional order when over its budget. The kept groups refer back to the page's boxes. Figures
 * are analysed only with all_texts. Helpers place 10-unit characters and summarise a container as
 * item kind letters, box texts or box indexes.
 */
#include "layout/analysis/analyze.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "test_util.h"

namespace vantrel::layout {
namespace {

using testing::ch;

// Characters of one word at (x, y), 10 units per character.
void word(LTLayoutContainer& c, double x, double y, const std::string& text) {
  // Each byte becomes one 10-by-10 character, stepping right by 10, so the text must be
  // single-byte.
  for (std::size_t i = 0; i < text.size(); ++i)
    c.add(LTItem(ch(x + 10.0 * i, y, x + 10.0 * (i + 1), y + 10, text.substr(i, 1))));
}

// Characters run downward from y in a column 10 wide, one per byte.
void vword(LTLayoutContainer& c, double x, double y, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    c.add(LTItem(ch(x, y - 10.0 * (i + 1), x + 10, y - 10.0 * i, text.substr(i, 1))));
}

LTItem curve() { return LTItem(LTCurve(1.0, {{0, 0}, {5, 5}}, true, false, false, std::nullopt, std::nullopt)); }

// One letter per item: B box, L blank line, C curve, F figure, c character.
std::string kinds(const LTLayoutContainer& c) {
  std::string s;
  for (const LTItem& it : c.items) {
    // Cases use LTItem variant indexes: 0 character, 2 curve, 6 text line, 7 text box, 8 figure.
    switch (it.index()) {
      case 0: s += 'c'; break;
      case 2: s += 'C'; break;
      case 6: s += 'L'; break;
      case 7: s += 'B'; break;
      case 8: s += 'F'; break;
      default: s += '?';
    }
  }
  return s;
}

std::vector<std::string> box_texts(const LTLayoutContainer& c) {
  std::vector<std::string> out;
  for (const LTItem& it : c.items)
    if (const auto* b = std::get_if<TextBoxType>(&it)) out.push_back(testing::raw_text(*b));
  return out;
}

std::vector<int> box_indexes(const LTLayoutContainer& c) {
  std::vector<int> out;
  for (const LTItem& it : c.items)
    if (const auto* b = std::get_if<TextBoxType>(&it)) out.push_back(b->box_index());
  return out;
}

using Texts = std::vector<std::string>;

TEST(Analyze, NoCharactersKeepsItems) {
  LTLayoutContainer c(Rect{0, 0, 600, 800});
  c.add(curve());
  c.add(LTItem(LTAnno(" ")));
  // With no characters the items are kept as they are and groups stays unset.
  analyze(c, LAParams{});
  EXPECT_EQ(c.items.size(), 2u);
  EXPECT_FALSE(c.groups.has_value());
}

TEST(Analyze, BlankCharactersBecomeBlankLinesAfterTheOtherItems) {
  LTLayoutContainer c(Rect{0, 0, 600, 800});
  word(c, 0, 100, "  ");
  c.add(curve());
  word(c, 0, 300, " ");
  analyze(c, LAParams{});
  // The row of two spaces and the row of one space each give one blank line, placed after the
  // curve. With the default boxes_flow, groups is set but empty.
  EXPECT_EQ(kinds(c), "CLL");
  ASSERT_TRUE(c.groups.has_value());
  EXPECT_TRUE(c.groups->empty());
  LAParams no_flow;
  no_flow.boxes_flow.reset();
  LTLayoutContainer d(Rect{0, 0, 600, 800});
  word(d, 0, 100, " ");
  analyze(d, no_flow);
  // With boxes_flow reset, groups is never set.
  EXPECT_EQ(kinds(d), "L");
  EXPECT_FALSE(d.groups.has_value());
}

TEST(Analyze, PositionalOrderWithoutBoxesFlow) {
  LAParams lp;
  // Resetting boxes_flow selects positional order; detect_vertical lets the column below form a
  // vertical box.
  lp.boxes_flow.reset();
  lp.detect_vertical = true;
  LTLayoutContainer c(Rect{0, 0, 600, 800});
  word(c, 0, 500, "top");
  word(c, 0, 100, "low");
  vword(c, 300, 50, "vv");  // low on the page, but vertical boxes come first
  word(c, 200, 500, "right");
  analyze(c, lp);
  // After the vertical box, rows go from top to bottom and left to right within a row: "top" (x0
  // 0) comes before "right" (x0 200). Positional order leaves every index at -1.
  EXPECT_EQ(box_texts(c), (Texts{"vv\n", "top\n", "right\n", "low\n"}));
  EXPECT_EQ(box_indexes(c), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_FALSE(c.groups.has_value());
}

TEST(Analyze, PositionKeysAreTruncatedThousandths) {
  LAParams lp;
  lp.boxes_flow.reset();
  LTLayoutContainer c(Rect{0, 0, 600, 800});
  // Bottoms 0.0004 and -0.0004 share the key 0: ordered by x0.
  c.add(LTItem(ch(300, 0.0004, 310, 10.0004, "b")));
  c.add(LTItem(ch(100, -0.0004, 110, 9.9996, "a")));
  analyze(c, lp);
  // With equal keys, "a" (x0 100) comes before "b" (x0 300), even though b's bottom is higher.
  EXPECT_EQ(box_texts(c), (Texts{"a\n", "b\n"}));
}

TEST(Analyze, HierarchicalOrderNumbersTheBoxes) {
  LTLayoutContainer c(Rect{0, 0, 600, 800});
  // Rows closer than columns: groups by row, read row by row.
  word(c, 300, 500, "b");
  word(c, 0, 500, "a");
  word(c, 0, 100, "c");
  word(c, 300, 100, "d");
  analyze(c, LAParams{});
  EXPECT_EQ(box_texts(c), (Texts{"a\n", "b\n", "c\n", "d\n"}));
  // Boxes are numbered 0 to 3 in reading order, under one root group.
  EXPECT_EQ(box_indexes(c), (std::vector<int>{0, 1, 2, 3}));
  ASSERT_TRUE(c.groups.has_value());
  EXPECT_EQ(c.groups->size(), 1u);
  // Columns closer than rows, read column-first with boxes_flow -1.
  LTLayoutContainer col(Rect{0, 0, 600, 800});
  word(col, 300, 500, "b");
  word(col, 0, 500, "a");
  word(col, 0, 480, "c");
  word(col, 300, 480, "d");
  LAParams lp;
  lp.boxes_flow = -1.0;
  analyze(col, lp);
  EXPECT_EQ(box_texts(col), (Texts{"a\n", "c\n", "b\n", "d\n"}));
  // A second run finds no characters and changes nothing.
  const auto before = box_texts(col);
  analyze(col, lp);
  EXPECT_EQ(box_texts(col), before);
}

TEST(Analyze, OverBudgetFallsBackToPositionalOrder) {
  LTLayoutContainer c(Rect{0, 0, 600, 800});
  word(c, 300, 500, "b");
  word(c, 0, 500, "a");
  word(c, 0, 100, "c");
  word(c, 300, 102, "d");
  // A budget of 2 is too small for grouping, so positional order is used. The row at 500 gives a
  // then b; d (bottom 102) comes before c (bottom 100). Indexes still run from 0, and one flat
  // group holds all four boxes.
  analyze(c, LAParams{}, 2);
  EXPECT_EQ(box_texts(c), (Texts{"a\n", "b\n", "d\n", "c\n"}));
  EXPECT_EQ(box_indexes(c), (std::vector<int>{0, 1, 2, 3}));
  ASSERT_TRUE(c.groups.has_value());
  ASSERT_EQ(c.groups->size(), 1u);
  EXPECT_EQ((*c.groups)[0].elements.size(), 4u);
}

// The boxes in a kept group, depth first.
void group_boxes(const LTTextGroup& g, std::vector<const TextBoxType*>& out) {
  for (const TextGroupElement& e : g.elements) {
    if (const auto* b = std::get_if<TextBoxType>(&e)) {
      out.push_back(b);
    } else {
      group_boxes(*std::get<Owned<LTTextGroup>>(e), out);
    }
  }
}

// The groups tell where each of the page's boxes went: every box once, by
// its number and box; the lines are the page's alone.
TEST(Analyze, KeptGroupsReferToEachPageBoxByNumberAndBox) {
  // The large budget lets grouping run; a budget of 2 forces the fallback. Both must leave groups
  // that refer to the page boxes.
  for (const std::size_t budget : {std::size_t{1} << 20, std::size_t{2}}) {  // grouped, then over budget
    SCOPED_TRACE(budget);
    LTLayoutContainer c(Rect{0, 0, 600, 800});
    word(c, 300, 500, "b");
    word(c, 0, 500, "a");
    word(c, 0, 100, "c");
    word(c, 300, 102, "d");
    analyze(c, LAParams{}, budget);
    ASSERT_TRUE(c.groups.has_value());
    std::vector<const TextBoxType*> refs;
    for (const LTTextGroup& g : *c.groups) group_boxes(g, refs);
    std::vector<const TextBoxType*> page_boxes;
    for (const LTItem& it : c.items)
      if (const auto* b = std::get_if<TextBoxType>(&it)) page_boxes.push_back(b);
    ASSERT_EQ(refs.size(), page_boxes.size());
    std::set<int> seen;
    for (const TextBoxType* r : refs) {
      // Group entries carry no text. Each one matches a page box with text by index, component and
      // orientation.
      EXPECT_EQ(testing::raw_text(*r), "");
      const auto it = std::find_if(page_boxes.begin(), page_boxes.end(),
                                   [&](const TextBoxType* b) { return b->box_index() == r->box_index(); });
      ASSERT_NE(it, page_boxes.end());
      EXPECT_EQ((*it)->component_ref(), r->component_ref());
      EXPECT_EQ((*it)->is_vertical(), r->is_vertical());
      EXPECT_FALSE(testing::raw_text(**it).empty());
      seen.insert(r->box_index());
    }
    // A repeated index would shrink the set, so equal sizes mean each box is referred to once.
    EXPECT_EQ(seen.size(), refs.size());
  }
}

TEST(Analyze, FiguresStayAfterBoxesAndAllTextsAnalysesThem) {
  // Builds a page holding a figure (with the word "in" and an inner figure with "deep"), then the
  // word "out" and a curve.
  auto build = [] {
    LTLayoutContainer c(Rect{0, 0, 600, 800});
    LTFigure inner("inner", Rect{0, 0, 100, 100}, utils::MATRIX_IDENTITY);
    word(inner.container, 10, 10, "deep");
    LTFigure fig("fig", Rect{0, 0, 300, 300}, utils::MATRIX_IDENTITY);
    word(fig.container, 0, 200, "in");
    fig.add(LTItem(std::move(inner)));
    c.add(LTItem(std::move(fig)));
    word(c, 0, 500, "out");
    c.add(curve());
    return c;
  };
  LTLayoutContainer plain = build();
  analyze(plain, LAParams{});
  // The text box comes first, then the figure, then the curve.
  EXPECT_EQ(kinds(plain), "BFC");
  const auto& fig = *std::get<Owned<LTFigure>>(plain.items[1]);
  // Without all_texts the figure keeps two characters and its inner figure.
  EXPECT_EQ(kinds(fig.container), "ccF");  // untouched
  EXPECT_FALSE(fig.container.groups.has_value());

  LTLayoutContainer all = build();
  LAParams lp;
  lp.all_texts = true;
  analyze(all, lp);
  EXPECT_EQ(kinds(all), "BFC");
  const auto& f2 = *std::get<Owned<LTFigure>>(all.items[1]);
  // With all_texts the figure's characters become a box numbered 0 within that figure, and the
  // inner figure is analysed too.
  EXPECT_EQ(kinds(f2.container), "BF");
  EXPECT_EQ(box_texts(f2.container), Texts{"in\n"});
  EXPECT_EQ(box_indexes(f2.container), std::vector<int>{0});  // numbered per container
  const auto& inner = *std::get<Owned<LTFigure>>(f2.container.items[1]);
  EXPECT_EQ(box_texts(inner.container), Texts{"deep\n"});
  // A figure analysed on its own only with all_texts.
  LTFigure lone("lone", Rect{0, 0, 10, 10}, utils::MATRIX_IDENTITY);
  word(lone.container, 0, 0, "x");
  // Analysing a figure directly does nothing without all_texts; with it, the character becomes a
  // box.
  analyze(lone, LAParams{});
  EXPECT_EQ(kinds(lone.container), "c");
  analyze(lone, lp);
  EXPECT_EQ(kinds(lone.container), "B");
}

}  // namespace
}  // namespace vantrel::layout
