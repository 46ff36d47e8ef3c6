/*
 * Tests name2unicode and glyph_text, which turn glyph names into UTF-8 text. They handle list
 * names, the uniXXXX and uXXXX forms, suffixes after a dot, and ligatures joined by underscores.
 * name2unicode throws PdfError on failure while glyph_text returns false, and every case checks
 * that the two agree.
 */
#include "font/glyph_names.h"

#include <gtest/gtest.h>

#include <string>

#include "error/error.h"

namespace vantrel::font {
namespace {

TEST(GlyphNames, Conversions) {
  struct Case {
    const char* name;
    const char* want;
  };
  // "union" and "universal" are read as list names because a "uni" form needs a multiple of four
  // hex digits after the prefix.
  const Case cases[] = {
      {"A", "A"},
      {"a.sc", "a"},
      {"f_f_i", "ffi"},
      {"space", " "},
      {"uni0041", "A"},
      {"Uni0041", "A"},
      {"uNI0041", "A"},
      {"uni00410042", "AB"},
      {"uni0041.alt", "A"},
      {"u0041", "A"},
      {"U0041", "A"},
      {"u1F600", "\xF0\x9F\x98\x80"},
      {"u10FFFF", "\xF4\x8F\xBF\xBF"},
      {"union", "\xE2\x88\xAA"},      // U+222A: "uni" form too short
      {"universal", "\xE2\x88\x80"},  // U+2200: not a multiple of four digits
      {"uni0041_B", "AB"},
      {"nbspace", "\xC2\xA0"},
      {"Euro", "\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name2unicode(c.name), c.want) << c.name;
    // the readers of fonts' glyph names get the same, without an exception
    std::string text = "left over";
    EXPECT_TRUE(glyph_text(c.name, text)) << c.name;
    EXPECT_EQ(text, c.want) << c.name;
  }
}

TEST(GlyphNames, Errors) {
  struct Case {
    const char* name;
    ErrorKind kind;
    std::string text;
    std::uint64_t number;
  };
  // A surrogate in a uni form reports UnknownGlyph with the whole name, but in a u form it reports
  // InvalidUnicode with the code point. For ligatures, the text names the part that failed.
  const Case cases[] = {
      {"uniD800", ErrorKind::UnknownGlyph, "uniD800", 0},
      {"uni0041DC00", ErrorKind::UnknownGlyph, "uni0041DC00", 0},
      {"u110000", ErrorKind::InvalidUnicode, "", 0x110000},
      {"uD800", ErrorKind::InvalidUnicode, "", 0xD800},
      {"uni004", ErrorKind::UnknownGlyph, "uni004", 0},
      {".notdef", ErrorKind::UnknownGlyph, "", 0},
      {"notdef", ErrorKind::UnknownGlyph, "notdef", 0},
      {"notdef.alt", ErrorKind::UnknownGlyph, "notdef", 0},
      {"a_", ErrorKind::UnknownGlyph, "", 0},
      {"A_nosuchglyph_B", ErrorKind::UnknownGlyph, "nosuchglyph", 0},
      {"dalethatafpatah", ErrorKind::UnknownGlyph, "dalethatafpatah", 0},  // two code points in the list
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_FALSE(glyph_text(c.name, text)) << c.name << " gave " << text;
    try {
      std::string got = name2unicode(c.name);
      ADD_FAILURE() << c.name << " gave " << got;
    } catch (const PdfError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name;
      if (c.kind == ErrorKind::UnknownGlyph) {
        EXPECT_EQ(e.text(), c.text) << c.name;
      } else {
        EXPECT_EQ(e.number(), c.number) << c.name;
      }
    }
  }
}

TEST(GlyphNames, WholeList) {
  const GlyphMap& m = glyphname2unicode();
  EXPECT_EQ(m.size(), 4200u);
  EXPECT_EQ(m.at("A"), U'A');
  EXPECT_EQ(m.at("nbspace"), U'\u00A0');
  EXPECT_EQ(m.count("dalethatafpatah"), 0u);
  // The list is built once, and every call returns the same object.
  EXPECT_EQ(&m, &glyphname2unicode());
}

}  // namespace
}  // namespace vantrel::font
