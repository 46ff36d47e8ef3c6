/*
 * Tests for turning chars into words, cell text and layout text. A small builder, `Chars`, places
 * fixed-size chars and interns their texts in its own arena. The helpers `texts`, `cell_text` and
 * `layout_text` pass those chars, with every char id, to `extract_words`,
 * `extract_text_from_char_ids` and `extract_text_from_char_ids_layout`. Most tests are tables of
 * cases whose expected strings follow from the coordinates given: a char is 5 wide and 10 high
 * unless stated.
 */
#include "layout/table/words.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "arena/page_arena.h"
#include "layout/table/cell_text.h"
#include "layout/table/layout_text.h"

namespace vantrel::table {
namespace {

// Owns both the chars and the arena holding their texts, so the string views in each CharObj stay
// valid as long as the builder lives.
class Chars {
 public:
  // A char of width w and height h at (x0, top).
  Chars& add(std::string_view text, double x0, double top, double w = 5, double h = 10, bool upright = true,
             double size = 10) {
    CharObj c;
    c.text = arena_.intern(text);
    c.x0 = x0;
    c.x1 = x0 + w;
    c.top = top;
    c.bottom = top + h;
    // doctop is always 1000 below top, so a test can tell which char a word's doctop came from.
    c.doctop = top + 1000;
    c.width = w;
    c.height = h;
    c.size = size;
    c.upright = upright;
    chars_.push_back(c);
    return *this;
  }
  // Letters of `text` side by side from x0, `step` apart.
  Chars& word(std::string_view text, double x0, double top, double step = 5) {
    // Each letter is its own char, so `step` below the width of 5 leaves overlaps and larger
    // values leave gaps between letters.
    for (std::size_t i = 0; i < text.size(); ++i) add(text.substr(i, 1), x0 + step * i, top);
    return *this;
  }
  const std::vector<CharObj>& chars() const { return chars_; }
  const arena::PageArena& arena() const { return arena_; }
  // Ids are plain indexes into chars_, in insertion order, so "all ids" means the whole builder.
  std::vector<CharId> all_ids() const {
    std::vector<CharId> ids;
    for (CharId i = 0; i < chars_.size(); ++i) ids.push_back(i);
    return ids;
  }

 private:
  arena::PageArena arena_;
  std::vector<CharObj> chars_;
};

std::vector<std::string> texts(const Chars& c, const TextSettings& s = {}) {
  std::vector<std::string> out;
  for (const WordObj& w : extract_words(c.chars(), s, c.arena())) out.push_back(w.text);
  return out;
}

using Texts = std::vector<std::string>;

TEST(Words, BlanksAndEmptyTexts) {
  Chars c;
  // The blank at 10 and the empty text at 25 both end a word by default. With keep_blank_chars the
  // blank joins "ab" and "cd".
  c.word("ab", 0, 0).add(" ", 10, 0).word("cd", 15, 0).add("", 25, 0).add("e", 30, 0);
  EXPECT_EQ(texts(c), (Texts{"ab", "cd", "e"}));
  TextSettings keep;
  keep.keep_blank_chars = true;
  // The empty text is a substring of any split string: a word of its own.
  EXPECT_EQ(texts(c, keep), (Texts{"ab cd", "", "e"}));
  EXPECT_TRUE(texts(Chars{}).empty());
}

TEST(Words, UnicodeWhiteSpaceEndsWords) {
  Chars c;
  // Both multibyte chars at 10 and 25 are white space, so they split words just as the ASCII blank
  // does.
  c.word("ab", 0, 0).add("\xC2\xA0", 10, 0).word("cd", 15, 0).add("\xE3\x80\x80", 25, 0).add("e", 30, 0);
  EXPECT_EQ(texts(c), (Texts{"ab", "cd", "e"}));
}

TEST(Words, SplitAtPunctuationIsASubstringTest) {
  Chars c;
  c.word("a,b", 0, 0);
  TextSettings s;
  // Each char whose text is found in the string is split off as a word of its own. With "xy" the
  // letter "y" is found, so "ayb" splits into three.
  s.split_at_punctuation = ",.";
  EXPECT_EQ(texts(c, s), (Texts{"a", ",", "b"}));
  s.split_at_punctuation = "xy";
  Chars d;
  d.word("ayb", 0, 0);
  EXPECT_EQ(texts(d, s), (Texts{"a", "y", "b"}));
}

TEST(Words, GapToleranceComesFromThePreviousChar) {
  Chars c;
  c.add("a", 0, 0).add("b", 8.5, 0);  // 3.5 after the end of "a"
  EXPECT_EQ(texts(c), (Texts{"a", "b"}));
  TextSettings s;
  s.x_tolerance_ratio = 0.5;  // previous size 10: tolerance 5
  EXPECT_EQ(texts(c, s), (Texts{"ab"}));
  Chars back;
  // "b" sits 0.1 lower, within the line tolerance, so both chars share a line and are sorted by
  // x0.
  back.add("a", 10, 0).add("b", 9, 0.1);
  // Sorted by x0 within the line first, so "b" comes first and "a" follows closely.
  EXPECT_EQ(texts(back), (Texts{"ba"}));
}

TEST(Words, CharBeginsNewWordByDirection) {
  auto c = [](double x0, double top, double x1, double bottom) {
    CharObj o;
    o.x0 = x0;
    o.top = top;
    o.x1 = x1;
    o.bottom = bottom;
    return o;
  };
  struct Case {
    TextDir dir;
    CharObj prev, curr;
    bool expected;
  };
  // Tolerances are 3 and 3. Ltr measures curr.x0 - prev.x1 (18 - 15 = 3 keeps the word, 18.1
  // breaks it). Rtl measures prev.x0 - curr.x1 (10 - 8 = 2 keeps it, 10 - 6.9 = 3.1 breaks it).
  // Ttb measures curr.top - prev.bottom, and Btt measures prev.top - curr.bottom. Moving
  // backwards, or drifting across the line by 3.5, always breaks the word.
  const Case cases[] = {
      {TextDir::Ltr, c(10, 0, 15, 10), c(9, 0, 14, 10), true},     // backwards
      {TextDir::Ltr, c(10, 0, 15, 10), c(18, 0, 23, 10), false},   // gap 3
      {TextDir::Ltr, c(10, 0, 15, 10), c(18.1, 0, 23, 10), true},  // gap past 3
      {TextDir::Ltr, c(10, 0, 15, 10), c(15, 3.5, 20, 13), true},  // drift
      {TextDir::Rtl, c(10, 0, 15, 10), c(3, 0, 8, 10), false},
      {TextDir::Rtl, c(10, 0, 15, 10), c(11, 0, 16, 10), true},
      {TextDir::Rtl, c(10, 0, 15, 10), c(1, 0, 6.9, 10), true},
      {TextDir::Ttb, c(0, 10, 10, 20), c(0, 23, 10, 33), false},
      {TextDir::Ttb, c(0, 10, 10, 20), c(0, 9, 10, 19), true},
      {TextDir::Ttb, c(0, 10, 10, 20), c(3.5, 20, 13, 30), true},
      {TextDir::Btt, c(0, 10, 10, 20), c(0, 0, 10, 7), false},
      {TextDir::Btt, c(0, 10, 10, 20), c(0, 0, 10, 6.9), true},
      {TextDir::Btt, c(0, 10, 10, 20), c(0, 11, 10, 21), true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(char_begins_new_word(k.prev, k.curr, k.dir, 3, 3), k.expected)
        << static_cast<int>(k.dir) << " " << k.curr.x0 << "," << k.curr.top;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every comparison with NaN is false, so chars with NaN boxes never start a new word.
  EXPECT_FALSE(char_begins_new_word(c(nan, nan, nan, nan), c(nan, nan, nan, nan), TextDir::Ltr, 3, 3));
}

TEST(Words, Ligatures) {
  EXPECT_EQ(expand_ligature("\xEF\xAC\x81", true), "fi");
  EXPECT_EQ(expand_ligature("\xEF\xAC\x83", true), "ffi");
  EXPECT_EQ(expand_ligature("\xEF\xAC\x86", true), "st");
  EXPECT_EQ(expand_ligature("\xEF\xAC\x81", false), "\xEF\xAC\x81");
  EXPECT_EQ(expand_ligature("a\xEF\xAC\x81", true), "a\xEF\xAC\x81");
  EXPECT_EQ(expand_ligature("\xEF\xAC\x87", true), "\xEF\xAC\x87");
  Chars c;
  c.add("o", 0, 0).add("\xEF\xAC\x83", 5, 0).add("ce", 10, 0);
  EXPECT_EQ(texts(c), (Texts{"office"}));
}

TEST(Words, RotatedCharsReadTopToBottomInColumns) {
  Chars c;
  // The three chars are rotated. "a" and "b" are stacked in the column at x 50 and read downwards
  // as "ab". "c" at x 80 forms a second column.
  c.add("a", 50, 0, 10, 5, false).add("b", 50, 5, 10, 5, false).add("c", 80, 0, 10, 5, false);
  const auto words = extract_words(c.chars(), {}, c.arena());
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "ab");
  EXPECT_EQ(words[0].direction, TextDir::Ttb);
  EXPECT_FALSE(words[0].upright);
  EXPECT_EQ(words[1].text, "c");
}

TEST(Words, DirectionsOfRotatedAndUprightChars) {
  struct Case {
    const char* name;
    TextSettings settings;
    bool upright;
    TextDir expected;
  };
  TextSettings btt;
  btt.vertical_ttb = false;
  TextSettings rotated;
  rotated.char_dir_rotated = TextDir::Btt;
  rotated.line_dir_rotated = TextDir::Rtl;
  TextSettings rtl;
  rtl.horizontal_ltr = false;
  TextSettings ttb_chars;
  ttb_chars.char_dir = TextDir::Ttb;
  // get_char_dir uses horizontal_ltr for upright chars and vertical_ttb for rotated ones. An
  // explicit char_dir or char_dir_rotated overrides that choice.
  const Case cases[] = {
      {"default upright", {}, true, TextDir::Ltr},
      {"default rotated", {}, false, TextDir::Ttb},
      {"vertical_ttb off", btt, false, TextDir::Btt},
      {"char_dir_rotated", rotated, false, TextDir::Btt},
      {"horizontal_ltr off", rtl, true, TextDir::Rtl},
      {"char_dir", ttb_chars, true, TextDir::Ttb},
  };
  for (const Case& c : cases) EXPECT_EQ(get_char_dir(c.upright, c.settings), c.expected) << c.name;

  // A rotated column read bottom to top: "abc" stacked downwards reads "cba".
  Chars col;
  col.add("a", 50, 0, 10, 5, false).add("b", 50, 5, 10, 5, false).add("c", 50, 10, 10, 5, false);
  std::vector<std::string> got;
  for (const WordObj& w : extract_words(col.chars(), btt, col.arena())) got.push_back(w.text);
  EXPECT_EQ(got, (Texts{"cba"}));
  // Rotated lines ordered right to left (line key -x1).
  Chars cols;
  cols.add("l", 10, 0, 10, 5, false).add("r", 40, 0, 10, 5, false);
  got.clear();
  for (const WordObj& w : extract_words(cols.chars(), rotated, cols.arena())) got.push_back(w.text);
  EXPECT_EQ(got, (Texts{"r", "l"}));
}

// Upright words always come first, whichever group the first char is in.
TEST(Words, UprightGroupFirst) {
  Chars c;
  // "r" is added first and is rotated, yet it still comes after the upright word.
  c.add("r", 50, 0, 10, 5, false).word("up", 0, 100);
  EXPECT_EQ(texts(c), (Texts{"up", "r"}));
}

TEST(Words, RightToLeftWithoutBidi) {
  Chars c;
  c.word("ab", 0, 0);
  TextSettings s;
  s.horizontal_ltr = false;
  const auto words = extract_words(c.chars(), s, c.arena());
  ASSERT_EQ(words.size(), 1u);
  // With horizontal_ltr off the letters are read right to left and no bidi reordering runs, so the
  // word's text is "ba".
  EXPECT_EQ(words[0].text, "ba");
  EXPECT_EQ(words[0].direction, TextDir::Rtl);
}

TEST(Words, MergedBoxAndDoctop) {
  Chars c;
  // "a" spans top 2 to 12 and "b" spans 0 to 14. The word's box is their union, 0..10 by 0..14.
  // Its doctop is the smaller one, 1000 from "b", not 1002 from "a".
  c.add("a", 0, 2, 5, 10).add("b", 5, 0, 5, 14);
  const auto words = extract_words(c.chars(), {}, c.arena());
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].x0, 0);
  EXPECT_EQ(words[0].x1, 10);
  EXPECT_EQ(words[0].top, 0);
  EXPECT_EQ(words[0].bottom, 14);
  EXPECT_EQ(words[0].doctop, 1000);
  EXPECT_EQ(words[0].width, 10);
  EXPECT_EQ(words[0].height, 14);
}

std::string cell_text(const Chars& c, const TextSettings& s = {}) {
  return extract_text_from_char_ids(c.chars(), c.all_ids(), s, c.arena());
}

TEST(CellText, LinesAndDirections) {
  Chars c;
  c.word("a", 0, 0).word("b", 20, 0).word("c", 0, 20);
  // "a" and "b" share the line at top 0 and are joined by one space. "c" at top 20 starts the next
  // line.
  EXPECT_EQ(cell_text(c), "a b\nc");
  TextSettings btt;
  btt.line_dir = TextDir::Btt;
  // Lines come bottom line first (key -bottom) and are then reversed for
  // Btt: the same order as top to bottom, as pdfplumber gives with both of
  // its line directions set to "btt".
  EXPECT_EQ(cell_text(c, btt), "a b\nc");
  TextSettings rtl;
  rtl.char_dir = TextDir::Rtl;
  Chars d;
  d.word("ab", 0, 0).word("cd", 30, 0);
  // Words cut right to left ("dc", "ba"), ordered by -x1, then the whole
  // line reversed, the space included.
  EXPECT_EQ(cell_text(d, rtl), "ab cd");
  // No chars, and a line of blanks only, both give an empty string.
  EXPECT_EQ(cell_text(Chars{}), "");
  Chars blanks;
  blanks.add(" ", 0, 0).add(" ", 5, 0);
  EXPECT_EQ(cell_text(blanks), "");
}

TEST(CellText, VerticalLinesBecomeAGrid) {
  Chars c;
  // With Ttb chars each x column is a line: "xy" at x 0 and "z" at x 20. The lines are then laid
  // side by side as a grid, and the short column is padded with a space.
  c.add("x", 0, 0).add("y", 0, 10).add("z", 20, 0);
  TextSettings s;
  s.line_dir = TextDir::Ltr;
  s.char_dir = TextDir::Ttb;
  EXPECT_EQ(cell_text(c, s), "xz\ny ");
  EXPECT_EQ(textmap_to_string({"ab", "c"}, TextDir::Ltr, TextDir::Btt), "a \nbc");  // padded in front
  // For Rtl lines the columns are placed right to left, so "c" comes before "a" in the first row.
  EXPECT_EQ(textmap_to_string({"ab", "c"}, TextDir::Rtl, TextDir::Ttb), "ca\n b");
  EXPECT_EQ(textmap_to_string({"", ""}, TextDir::Ltr, TextDir::Ttb), "");
  // The multibyte char at the start of the first line counts as one grid cell, not two.
  EXPECT_EQ(textmap_to_string({"\xC3\xA9t", "a"}, TextDir::Ltr, TextDir::Ttb), "\xC3\xA9" "a\nt ");
}

TEST(CellText, HugeVerticalGridFallsBackToRows) {
  // A 2100 by 2100 grid is not built. The lines are joined as rows: 2100 "b"s plus 2099 times a
  // newline and an "a".
  std::vector<std::string> lines(2100, "a");
  lines[0] = std::string(2100, 'b');
  const std::string out = textmap_to_string(lines, TextDir::Ltr, TextDir::Ttb);
  EXPECT_EQ(out.size(), 2100u + 2099u * 2u);
  EXPECT_EQ(out.substr(0, 2101), std::string(2100, 'b') + "\n");
}

TEST(CellText, RightToLeftRunsInReadingOrder) {
  Chars c;
  // "abc" "<hebrew shalom>" "def" left to right on one line.
  c.word("abc", 0, 0);
  // The four right-to-left chars form one word between "abc" and "def". The whole line is then put
  // in reading order: "def" first, "abc" last.
  c.add("\xD7\xA9", 30, 0).add("\xD7\x9C", 35, 0).add("\xD7\x95", 40, 0).add("\xD7\x9D", 45, 0);
  c.word("def", 70, 0);
  const std::string t = cell_text(c);
  EXPECT_EQ(t.substr(0, 4), "def ");
  EXPECT_EQ(t.substr(t.size() - 4), " abc");
  Chars latin;
  latin.word("ab", 0, 0).word("cd", 30, 0);
  // With no right-to-left word the line keeps its left-to-right order.
  EXPECT_EQ(cell_text(latin), "ab cd");
}

TEST(CellText, WordBidiClasses) {
  // One right-to-left char makes the word Rtl, a letter makes it Ltr, and digits, punctuation or
  // an empty text leave it Neutral.
  EXPECT_EQ(word_bidi_class("\xD7\xA9" "a"), WordBidiClass::Rtl);
  EXPECT_EQ(word_bidi_class("a1"), WordBidiClass::Ltr);
  EXPECT_EQ(word_bidi_class("12.5"), WordBidiClass::Neutral);
  EXPECT_EQ(word_bidi_class(""), WordBidiClass::Neutral);
  WordObj l1, l2, r1, r2, l3;
  l1.text = "L1";
  l2.text = "L2";
  r1.text = "\xD7\x90" "1";
  r2.text = "\xD7\x90" "2";
  l3.text = "L3";
  // The runs are reversed and so are the Rtl words within their run, while each Ltr run keeps its
  // own order: L3, R2, R1, then L1 L2.
  const auto out = reorder_visual_words_for_rtl_line({l1, l2, r1, r2, l3});
  std::vector<std::string> got;
  for (const auto& w : out) got.push_back(w.text);
  EXPECT_EQ(got, (Texts{"L3", r2.text, r1.text, "L1", "L2"}));
}

std::string layout_text(const Chars& c, const BBox& box, const TextSettings& base = {}) {
  TextSettings s = base;
  // layout is forced on, so every case here takes the grid path whatever `base` says.
  s.layout = true;
  return extract_text_from_char_ids_layout(c.chars(), c.all_ids(), s, box, c.arena());
}

TEST(LayoutText, GridOfTheCell) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, double, double>> words;  // text, x0, top
    BBox box;
    std::string expected;
  };
  // In these cases a cell 72.5 wide gives 10 columns of 7.25. A word 14.5 right of the cell's left
  // edge starts two columns in, and rows are padded with spaces to the full width. A cell 3 wide
  // pads nothing and still keeps the whole word.
  const Case cases[] = {
      {"top-left word", {{"ab", 100, 200}}, {100, 200, 172.5, 226}, "ab        "},
      {"indented", {{"ab", 114.5, 200}}, {100, 200, 172.5, 213}, "  ab      "},
      {"blank row between lines",
       {{"ab", 100, 200}, {"cd", 100, 226}},
       {100, 200, 172.5, 239},
       "ab        \n          \ncd        "},
      {"close words keep one space", {{"ab", 100, 200}, {"cd", 113.5, 200.5}}, {100, 200, 172.5, 213},
       "ab cd     "},
      {"narrow cell", {{"ab", 100, 200}}, {100, 200, 103, 213}, "ab"},
  };
  for (const Case& k : cases) {
    Chars c;
    for (const auto& [t, x, y] : k.words) c.word(t, x, y);
    EXPECT_EQ(layout_text(c, k.box), k.expected) << k.name;
  }
}

TEST(LayoutText, LigatureTakesItsLettersColumns) {
  Chars c;
  c.add("\xEF\xAC\x83", 0, 0).add("x", 20, 0);
  // The ligature fills three columns with its letters, so "x" at 20 lands in column 4 after one
  // space.
  EXPECT_EQ(layout_text(c, {0, 0, 72.5, 13}), "ffi x     ");
}

TEST(LayoutText, BottomToTopCountsRowsFromTheBottom) {
  Chars c;
  c.word("ab", 0, 0);  // at the cell's top: two rows up from its bottom
  TextSettings s;
  s.line_dir = TextDir::Btt;
  // The cell is 39 high and 14.5 wide: three rows of two columns. The word at the top is in the
  // third row counted from the bottom.
  EXPECT_EQ(layout_text(c, {0, 0, 14.5, 39}, s), "  \n  \nab");
  Chars low;
  low.word("ab", 0, 29);  // at the bottom edge: the first row, then the padding rows
  EXPECT_EQ(layout_text(low, {0, 0, 14.5, 39}, s), "ab\n  ");
}

TEST(LayoutText, EmptyAndHugeCells) {
  EXPECT_EQ(layout_text(Chars{}, {0, 0, 100, 100}), "");
  Chars c;
  c.word("ab", 0, 0).word("cd", 0, 20);
  // A cell 1e12 units wide would be a grid of 1.4e11 spaces per row.
  EXPECT_EQ(layout_text(c, {0, 0, 1e12, 1e12}), "ab\ncd");
  // A NaN width gives 0 columns: no padding, no blank-row spaces.
  EXPECT_EQ(layout_text(c, {0, 0, std::numeric_limits<double>::quiet_NaN(), 30}), "ab\n\ncd");
}

}  // namespace
}  // namespace vantrel::table
