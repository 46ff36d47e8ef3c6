#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "layout/analysis/grouping.h"
#include "test_util.h"

namespace vantrel::layout {
namespace {

using testing::arena_text;
using testing::ch;

struct Lines {
  LineBoxStore arena;
  std::vector<LineId> ids;
  std::vector<std::string> texts;
  std::vector<bool> vertical;
};

Lines group(std::vector<LTChar> chars, LAParams lp = {}) {
  Lines out;
  for (auto& c : chars) out.arena.push_char(std::move(c));
  out.ids = group_objects_arena(lp, out.arena);
  for (LineId id : out.ids) {
    out.texts.push_back(arena_text(out.arena, id));
    out.vertical.push_back(out.arena.line_is_vertical(id));
  }
  return out;
}

using Texts = std::vector<std::string>;

TEST(Lines, NoneOneAndRunsOfCharacters) {
  EXPECT_TRUE(group({}).ids.empty());
  const auto one = group({ch(0, 0, 10, 10, "a")});
  EXPECT_EQ(one.texts, Texts{"a\n"});
  EXPECT_EQ(one.vertical, std::vector<bool>{false});
  // a b align, b c do not (c on the next row), c d align: c is not lost.
  const auto four = group({ch(0, 100, 10, 110, "a"), ch(10, 100, 20, 110, "b"), ch(0, 80, 10, 90, "c"),
                           ch(10, 80, 20, 90, "d")});
  EXPECT_EQ(four.texts, (Texts{"ab\n", "cd\n"}));
  // Ids are issued in creation order, which is the order of closing.
  EXPECT_EQ(four.ids[0].value, 0u);
  EXPECT_EQ(four.ids[1].value, 1u);
  // Three unrelated characters stand alone, in order.
  const auto apart = group({ch(0, 0, 10, 10, "a"), ch(0, 100, 10, 110, "b"), ch(0, 200, 10, 210, "c")});
  EXPECT_EQ(apart.texts, (Texts{"a\n", "b\n", "c\n"}));
}

// Every threshold is strict: being exactly at it does not align.
TEST(Lines, AlignmentThresholds) {
  struct Case {
    const char* what;
    LTChar b;
    bool one_line;
  } cases[] = {
      // line_overlap 0.5 x min height 10 = 5: overlap exactly 5 is not enough.
      {"overlap exactly at threshold", ch(10, 5, 20, 15), false},
      {"overlap above threshold", ch(10, 4.9, 20, 14.9), true},
      // Touching vertically: is_voverlap holds but the overlap is 0.
      {"touching vertically", ch(10, 10, 20, 20), false},
      // char_margin 2 x max width 10 = 20: a gap of exactly 20 is too far.
      {"gap exactly at char_margin", ch(30, 0, 40, 10), false},
      {"gap just below char_margin", ch(29.999, 0, 39.999, 10), true},
      {"overlapping horizontally", ch(5, 0, 15, 10), true},
  };
  for (const auto& c : cases) {
    const auto got = group({ch(0, 0, 10, 10, "a"), c.b});
    EXPECT_EQ(got.ids.size() == 1, c.one_line) << c.what;
  }
}

TEST(Lines, WordGaps) {
  LAParams lp;
  lp.word_margin = 0.1;
  // size = max(w, h) = 10, so the gap must exceed 1.0.
  EXPECT_EQ(group({ch(0, 0, 10, 10, "a"), ch(11, 0, 21, 10, "b")}, lp).texts, Texts{"ab\n"});
  EXPECT_EQ(group({ch(0, 0, 10, 10, "a"), ch(11.001, 0, 21.001, 10, "b")}, lp).texts, Texts{"a b\n"});
  // A word margin of 0: any gap at all.
  lp.word_margin = 0;
  EXPECT_EQ(group({ch(0, 0, 10, 10, "a"), ch(10, 0, 20, 10, "b"), ch(20.5, 0, 30.5, 10, "c")}, lp).texts,
            Texts{"ab c\n"});
  // The gap is measured from the last character's right edge, not the line's.
  lp.word_margin = 0.1;
  EXPECT_EQ(group({ch(0, 0, 30, 10, "a"), ch(5, 0, 15, 10, "b"), ch(16, 0, 26, 10, "c")}, lp).texts,
            Texts{"abc\n"});
}

TEST(Lines, VerticalLines) {
  LAParams lp;
  // A column of characters: vertical only with detect_vertical.
  std::vector<LTChar> column = {ch(0, 40, 10, 50, "a"), ch(0, 30, 10, 40, "b"), ch(0, 18, 10, 28, "c")};
  auto off = group(column, lp);
  EXPECT_EQ(off.texts, (Texts{"a\n", "b\n", "c\n"}));
  lp.detect_vertical = true;
  auto on = group(column, lp);
  EXPECT_EQ(on.texts, Texts{"ab c\n"});  // 2 below b's bottom: a gap of more than 0.1 x 10
  EXPECT_EQ(on.vertical, std::vector<bool>{true});
  // Both halign and valign hold (a large overlap both ways): two one-character lines.
  auto both = group({ch(0, 0, 10, 10, "a"), ch(1, 1, 11, 11, "b")}, lp);
  EXPECT_EQ(both.texts, (Texts{"a\n", "b\n"}));
  EXPECT_EQ(both.vertical, (std::vector<bool>{false, false}));
}

TEST(Lines, LineBoxAndTrackers) {
  LineBoxStore a;
  a.push_char(ch(0, 0, 10, 10));
  a.push_char(ch(10, -1, 20, 9));
  const auto ids = group_objects_arena({}, a);
  ASSERT_EQ(ids.size(), 1u);
  const auto& l = std::get<ArenaTextLineHorizontal>(a.lines[0]);
  EXPECT_EQ(l.component, LTComponent(0, -1, 20, 10));
  EXPECT_EQ(l.x1_tracker, 20);
  EXPECT_EQ(l.word_margin, 0.1);
  // A fresh line starts inverted with its trackers at the finite extremes.
  const double big = std::numeric_limits<double>::max();
  const ArenaTextLineVertical v(0.2);
  EXPECT_EQ(v.component, LTComponent(big, big, -big, -big));
  EXPECT_EQ(v.y0_tracker, -big);
}

TEST(Lines, EmptyLines) {
  struct Case {
    std::vector<LTChar> chars;
    bool empty;
  };
  std::vector<Case> cases;
  cases.push_back({{ch(0, 0, 10, 10, " "), ch(10, 0, 20, 10, "\xC2\xA0")}, true});  // blank and NBSP
  cases.push_back({{ch(0, 0, 10, 10, " "), ch(10, 0, 20, 10, "a")}, false});
  cases.push_back({{ch(0, 0, 0, 10, "a")}, true});                                  // zero width
  cases.push_back({{ch(0, 5, 10, 5, "a")}, true});                                  // zero height
  cases.push_back({{ch(0, 0, 10, 10, "")}, true});  // only the "\n" has text: white space
  cases.push_back({{ch(0, 0, 10, 10, "\xE3\x80\x80")}, true});                      // ideographic space
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto g = group(cases[i].chars);
    ASSERT_EQ(g.ids.size(), 1u);
    EXPECT_EQ(g.arena.line_is_empty(g.ids[0]), cases[i].empty) << i;
  }
  // An open line without "\n" whose one element has no text is not empty.
  LineBoxStore a;
  a.push_char(ch(0, 0, 10, 10, ""));
  ArenaTextLineHorizontal l(0.1);
  add_char_to_horizontal_line_arena(a.annos, l, a.chars[0], CharId{0}, 0.1);
  const LineId id = a.push_line(std::move(l));
  EXPECT_FALSE(a.line_is_empty(id));
}

TEST(Lines, MaterialisedLinesOwnCopies) {
  LineBoxStore a;
  a.push_char(ch(0, 0, 10, 10, "a"));
  a.push_char(ch(12, 0, 22, 10, "b"));
  const auto ids = group_objects_arena({}, a);
  const TextLineType line = a.materialize_line(ids[0]);
  ASSERT_FALSE(line.is_vertical());
  EXPECT_EQ(testing::raw_text(line), "a b\n");
  EXPECT_EQ(line.bbox(), (Rect{0, 0, 22, 10}));
  EXPECT_EQ(std::get<LTTextLineHorizontal>(line).x1_tracker, 22);
  EXPECT_EQ(a.chars[0].text, "a");  // the arena keeps its characters
}

}  // namespace
}  // namespace vantrel::layout
