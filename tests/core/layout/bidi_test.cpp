#include "layout/bidi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "utils/text.h"

namespace {

using namespace vantrel::layout;

TEST(Reorder, Lines) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"\n\n", "\n\n"},
      {"Latin text, unchanged.", "Latin text, unchanged."},
      {"\u05D0\u05D1\u05D2", "\u05D2\u05D1\u05D0"},
      {"abc \u05D0\u05D1\u05D2", "abc \u05D2\u05D1\u05D0"},
      {"\u05D0\u05D1\u05D2\nabc", "\u05D2\u05D1\u05D0\nabc"},
      {"\u05D0\u05D1\u05D2\n\nabc\n", "\u05D2\u05D1\u05D0\n\nabc\n"},
      {"12 34  5", "12 34  5"},
      // Numbers keep their order inside right-to-left text.
      {"\u05D0 123 \u05D1", "\u05D1 123 \u05D0"},
      // No mirroring: the parenthesis keeps its code point.
      {"\u05D0(\u05D1)", ")\u05D1(\u05D0"},
      // Arabic letters with a Latin word in a right-to-left paragraph.
      {"\u0627\u0628 abc \u062C", "\u062C abc \u0628\u0627"},
      // A carriage return ends a bidi paragraph inside the line; each is
      // ordered alone, and the CR, at its right-to-left paragraph's level,
      // moves with that paragraph's run.
      {"\u05D0\u05D1\rab", "\r\u05D1\u05D0ab"},
      {"ab\r\u05D0\u05D1", "ab\r\u05D1\u05D0"},
      // Explicit controls stay in the text.
      {"\u202B\u05D0b\u202C", "\u202Cb\u05D0\u202B"},
  };
  for (const auto& c : cases) EXPECT_EQ(reorder_text_per_line(c.in), c.out) << c.in;
}

// The "(cid:N)" placeholder of a glyph without text moves as one character
// that takes the direction of the text around it: never split or reversed.
TEST(Reorder, PlaceholderStaysWhole) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\u05D0(cid:12)\u05D1", "\u05D1(cid:12)\u05D0"},
      {"\u05D0\u05D1 (cid:3)(cid:45)", "(cid:45)(cid:3) \u05D1\u05D0"},
      {"(cid:7)\u05D0", "\u05D0(cid:7)"},
      {"\u05D0(cid:1)\n(cid:2)\u05D1", "(cid:1)\u05D0\n\u05D1(cid:2)"},
      {"abc (cid:5) \u05D0\u05D1", "abc (cid:5) \u05D1\u05D0"},
      {"\u0627(cid:0)\u0628 12", "12 \u0628(cid:0)\u0627"},
      // The text's own U+FFFC is a character like any other.
      {"\u05D0\uFFFC(cid:1)\u05D1", "\u05D1(cid:1)\uFFFC\u05D0"},
      // Not a placeholder: no digits, or no closing parenthesis.
      {"\u05D0(cid:)", "):cid(\u05D0"},
      {"\u05D0 (cid:9", "cid:9( \u05D0"},
  };
  for (const auto& c : cases) EXPECT_EQ(reorder_text_per_line(c.in), c.out) << c.in;
}

// Characters only move: each line of the output is a permutation of the
// same line of the input, and line feeds keep their positions.
TEST(Reorder, OnlyMovesCharactersWithinLines) {
  const char32_t pool[] = {U'a', U'Z', U'1', U'9', U' ', U'(', U')', U'.', U'-', U'\u05D0', U'\u05EA', U'\u0627',
                           U'\u0628', U'\u0661', U'\u064B', U'\u202B', U'\u202C', U'\u2067', U'\u2069', U'\r',
                           U'\u2029', U'\u4E2D', U'\U0001F600', U'\n'};
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1), len(0, 40);
  for (int round = 0; round < 2000; ++round) {
    std::u32string in32;
    for (std::size_t i = len(rng); i > 0; --i) in32.push_back(pool[pick(rng)]);
    std::string in;
    for (char32_t c : in32) vantrel::utils::append_utf8(in, c);
    const std::string out = reorder_text_per_line(in);
    ASSERT_EQ(out.size(), in.size()) << in;
    std::size_t a = 0, b = 0;
    for (;;) {
      const std::size_t ea = std::min(in.find('\n', a), in.size());
      const std::size_t eb = std::min(out.find('\n', b), out.size());
      std::string la = in.substr(a, ea - a), lb = out.substr(b, eb - b);
      ASSERT_EQ(la.size(), lb.size()) << in;
      // Compare as multisets of code points (sorting the UTF-8 bytes of
      // whole characters keeps them apart since lengths match per line).
      auto cps = [](const std::string& s) {
        std::vector<std::string> v;
        for (std::size_t i = 0; i < s.size();) {
          const auto c = static_cast<unsigned char>(s[i]);
          const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
          v.push_back(s.substr(i, n));
          i += n;
        }
        std::sort(v.begin(), v.end());
        return v;
      };
      ASSERT_EQ(cps(la), cps(lb)) << in;
      if (ea == in.size()) break;
      ASSERT_EQ(eb, ea);  // same offset: lines keep their byte lengths
      a = ea + 1;
      b = eb + 1;
    }
  }
}

TEST(Reorder, InvalidUtf8PassesUnchanged) {
  const std::string bad = "\u05D0\xFF\u05D1";
  EXPECT_EQ(reorder_text_per_line(bad), bad);
}

TEST(PresentationForms, OnlyArabicFormsStartNormalisation) {
  EXPECT_EQ(normalize_presentation_forms_for_output("\uFEFB"), "\u0644\u0627");
  EXPECT_EQ(normalize_presentation_forms_for_output("\uFB01"), "\uFB01");
  EXPECT_EQ(normalize_presentation_forms_for_output("\uFB01\uFEFB"), "fi\u0644\u0627");
  // Hebrew presentation forms alone are left alone.
  EXPECT_EQ(normalize_presentation_forms_for_output("\uFB2A"), "\uFB2A");
  EXPECT_EQ(normalize_presentation_forms_for_output("\uFDF2"), "\u0627\u0644\u0644\u0647");
  EXPECT_EQ(normalize_presentation_forms_for_output("plain"), "plain");
}

TEST(ReorderForOutput, ReordersThenComposes) {
  // Isolated forms of beh and alef in logical order: reordered, then composed.
  EXPECT_EQ(reorder_text_for_output("\uFE8F\uFE8D"), "\u0627\u0628");
  EXPECT_EQ(reorder_text_for_output("x\n\uFEFB"), "x\n\u0644\u0627");
}

}  // namespace
