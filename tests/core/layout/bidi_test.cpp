#include "layout/bidi.h"

#include <gtest/gtest.h>

#include <string>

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
