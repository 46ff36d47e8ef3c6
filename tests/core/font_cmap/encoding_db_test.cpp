/*
 * Tests the latin encoding table and the four maps EncodingDB builds from it, and how a
 * Differences list is applied over a base encoding. Each table row names a glyph and gives its
 * code in each encoding, or a negative value where it has none; the counts per column become the
 * sizes of the built maps. Lookups go through test::at, so an absent code and an empty name can be
 * told apart.
 */
#include "font/encoding_db.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "font/latin_encoding.h"
#include "font_cmap/encoding_at.h"

namespace vantrel::font {
namespace {

using test::at;

TEST(LatinTable, ColumnCountsAndOrder) {
  int counts[4] = {};
  for (std::size_t i = 0; i < LATIN_ENCODING.size(); ++i) {
    const LatinRow& r = LATIN_ENCODING[i];
    // A negative code marks a glyph absent from that encoding; the comparison adds 0 or 1.
    counts[0] += r.std_code >= 0;
    counts[1] += r.mac_code >= 0;
    counts[2] += r.win_code >= 0;
    counts[3] += r.pdf_code >= 0;
    if (i > 0) {
      // Names must rise strictly, which also rules out a name appearing twice.
      EXPECT_LT(std::string(LATIN_ENCODING[i - 1].name), std::string(r.name));
    }
  }
  EXPECT_EQ(LATIN_ENCODING.size(), 230u);
  EXPECT_EQ(counts[0], 149);
  EXPECT_EQ(counts[1], 208);
  EXPECT_EQ(counts[2], 217);
  EXPECT_EQ(counts[3], 229);
  // Every code at most once per column, so each map has one entry per row,
  // and WinAnsiEncoding seven more: the hyphen again at 173, the bullet at
  // its six unused codes above 32. It leaves no code above 32 unmapped.
  EXPECT_EQ(EncodingDB::get_encoding("StandardEncoding").size(), 149u);
  EXPECT_EQ(EncodingDB::get_encoding("MacRomanEncoding").size(), 208u);
  // 217 rows plus the seven added codes makes 224.
  EXPECT_EQ(EncodingDB::get_encoding("WinAnsiEncoding").size(), 224u);
  const EncodingMap win = EncodingDB::get_encoding("WinAnsiEncoding");
  for (int code = 33; code < 256; ++code) EXPECT_TRUE(win.contains(static_cast<std::uint8_t>(code))) << code;
  EXPECT_EQ(EncodingDB::get_encoding("PDFDocEncoding").size(), 229u);
}

TEST(LatinEncodings, Codes) {
  struct Case {
    const char* encoding;
    int code;
    std::optional<std::string> want;
  };
  // 127, 129, 141, 143, 144 and 157 are the bullets WinAnsiEncoding adds; 149 is its own bullet.
  // An empty name, an unknown name and a wrongly cased one such as "winansiencoding" all give
  // StandardEncoding's right quote at 39.
  const Case cases[] = {
      {"WinAnsiEncoding", 128, "\xE2\x82\xAC"},
      {"WinAnsiEncoding", 160, "\xC2\xA0"},
      {"WinAnsiEncoding", 39, "'"},
      {"WinAnsiEncoding", 173, "-"},
      {"WinAnsiEncoding", 45, "-"},
      {"WinAnsiEncoding", 127, "\xE2\x80\xA2"},
      {"WinAnsiEncoding", 129, "\xE2\x80\xA2"},
      {"WinAnsiEncoding", 141, "\xE2\x80\xA2"},
      {"WinAnsiEncoding", 143, "\xE2\x80\xA2"},
      {"WinAnsiEncoding", 144, "\xE2\x80\xA2"},
      {"WinAnsiEncoding", 157, "\xE2\x80\xA2"},
      {"WinAnsiEncoding", 149, "\xE2\x80\xA2"},
      {"WinAnsiEncoding", 32, " "},
      {"WinAnsiEncoding", 31, std::nullopt},
      {"StandardEncoding", 127, std::nullopt},
      {"MacRomanEncoding", 127, std::nullopt},
      {"StandardEncoding", 39, "\xE2\x80\x99"},
      {"StandardEncoding", 96, "\xE2\x80\x98"},
      {"StandardEncoding", 196, "\xCB\x9C"},
      {"StandardEncoding", 160, std::nullopt},
      {"MacRomanEncoding", 128, "\xC3\x84"},
      {"MacRomanEncoding", 202, "\xC2\xA0"},
      {"MacRomanEncoding", 240, std::nullopt},  // the Apple logo has no row
      {"PDFDocEncoding", 24, "\xCB\x98"},
      {"PDFDocEncoding", 160, "\xE2\x82\xAC"},
      {"PDFDocEncoding", 127, std::nullopt},
      {"PDFDocEncoding", 173, std::nullopt},
      {"PDFDocEncoding", 0, std::nullopt},
      {"PDFDocEncoding", 23, std::nullopt},
      {"", 39, "\xE2\x80\x99"},
      {"Symbol", 39, "\xE2\x80\x99"},
      {"winansiencoding", 39, "\xE2\x80\x99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(at(EncodingDB::get_encoding(c.encoding), c.code), c.want) << c.encoding << " " << c.code;
  }
}

TEST(LatinEncodings, DifferencesWalk) {
  using D = DiffEntry;
  struct Case {
    const char* what;
    std::vector<DiffEntry> diff;
    std::vector<std::pair<int, std::optional<std::string>>> want;
  };
  // A code sets the position; each name then fills it and moves on by one. Names before any code
  // are ignored, names past 255 are dropped, and an unknown glyph name leaves the base entry in
  // place. The ligature name "f_i" gives "fi", and "uni0041" gives "A".
  const Case cases[] = {
      {"code then names", {D::code(65), D::name("B"), D::name("C")}, {{65, "B"}, {66, "C"}, {67, "C"}}},
      {"name before any code", {D::name("Z"), D::code(65), D::name("B")}, {{0, std::nullopt}, {65, "B"}}},
      {"stops after 255", {D::code(255), D::name("a"), D::name("b")}, {{255, "a"}, {0, std::nullopt}}},
      {"unknown name keeps base", {D::code(65), D::name("nosuchglyph"), D::name("B")}, {{65, "A"}, {66, "B"}}},
      {"uni form", {D::code(32), D::name("uni0041")}, {{32, "A"}}},
      {"new code restarts", {D::code(255), D::name("a"), D::name("b"), D::code(10), D::name("c")},
       {{255, "a"}, {10, "c"}}},
      {"code fills an empty slot", {D::code(1), D::name("f_i")}, {{1, "fi"}}},
  };
  for (const Case& c : cases) {
    // The Differences list is applied over the named base encoding.
    EncodingMap m = EncodingDB::get_encoding("StandardEncoding", &c.diff);
    for (const auto& [code, text] : c.want) EXPECT_EQ(at(m, code), text) << c.what << " code " << code;
  }
  // Over WinAnsiEncoding's bullets as over any of its codes.
  const std::vector<DiffEntry> over_127 = {D::code(127), D::name("Euro")};
  // Replacing code 127 leaves the other added bullets, such as 129, untouched.
  const EncodingMap win = EncodingDB::get_encoding("WinAnsiEncoding", &over_127);
  EXPECT_EQ(at(win, 127), "\xE2\x82\xAC");
  EXPECT_EQ(at(win, 129), "\xE2\x80\xA2");
}

}  // namespace
}  // namespace vantrel::font
