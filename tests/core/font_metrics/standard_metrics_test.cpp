/*
 * Checks the built-in metrics for 26 standard font names. FONT_METRICS() hands out one table that
 * is built once, even on a concurrent first use. get_font_metrics looks a name up exactly and
 * returns a pointer to its entry, or null. Each entry holds widths keyed by character and a glyphs
 * table read through glyph_width, which returns no value for a character it lacks. Each entry also
 * has an ascent and a descent. The Arial and TimesNewRoman style names carry the same widths as
 * the matching standard face.
 */
#include "font/standard_metrics.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace vantrel::font {
namespace {

TEST(StandardMetrics, HoldsExactlyTheTwentySixNames) {
  const auto& t = FONT_METRICS();
  EXPECT_EQ(t.size(), 26u);
  for (const char* n :
       {"Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
        "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique", "Times-Roman", "Times-Bold",
        "Times-Italic", "Times-BoldItalic", "Symbol", "ZapfDingbats", "Arial", "Arial,Italic",
        "Arial,Bold", "Arial,BoldItalic", "CourierNew", "CourierNew,Italic", "CourierNew,Bold",
        "CourierNew,BoldItalic", "TimesNewRoman", "TimesNewRoman,Italic", "TimesNewRoman,Bold",
        "TimesNewRoman,BoldItalic"})
    EXPECT_NE(get_font_metrics(n), nullptr) << n;
}

// No case folding, subset-prefix stripping, trimming or extra style names: each of these spellings
// misses.
TEST(StandardMetrics, LookupIsExact) {
  for (const char* n : {"helvetica", "Helvetica-Roman", "ABCDEF+Helvetica", "Helvetica ", ""})
    EXPECT_EQ(get_font_metrics(n), nullptr) << n;
}

// Widths are keyed by character. For ZapfDingbats the keys include small numbers such as 1 to 6,
// which the checks below show the glyphs table does not share.
TEST(StandardMetrics, PublishedWidths) {
  struct Row {
    const char* font;
    char32_t ch;
    std::uint32_t width;
  };
  const Row rows[] = {
      {"Helvetica", U' ', 278},      {"Helvetica", U'A', 667},        {"Helvetica", U'\'', 191},
      {"Helvetica-Bold", U'A', 722}, {"Times-Roman", U' ', 250},      {"Times-Roman", U'A', 722},
      {"Times-Roman", U'\'', 180},   {"Times-Italic", U'A', 611},     {"Symbol", U' ', 250},
      {"Symbol", 0xF8FF, 790},       {"ZapfDingbats", 1, 974},        {"ZapfDingbats", 2, 961},
      {"ZapfDingbats", 3, 980},      {"ZapfDingbats", 4, 719},        {"ZapfDingbats", 5, 789},
      {"ZapfDingbats", 6, 494},      {"Helvetica", 0x2044, 167},      {"Courier-Bold", 0xFB02, 600},
  };
  for (const auto& r : rows) {
    const auto* m = get_font_metrics(r.font);
    ASSERT_NE(m, nullptr);
    auto it = m->widths.find(r.ch);
    ASSERT_NE(it, m->widths.end()) << r.font << " U+" << std::hex << std::uint32_t(r.ch);
    EXPECT_EQ(it->second, r.width) << r.font << " U+" << std::hex << std::uint32_t(r.ch);
  }
}

// Values of Adobe's Core 14 AFM files where the metrics of look-alike fonts
// (URW, the older Adobe editions) give other widths: mostly the
// mathematical signs and the caron letters.
TEST(StandardMetrics, PublishedCore14WidthsPerFace) {
  struct Row {
    const char* font;
    char32_t ch;
    std::uint32_t width;
  };
  // The values differ from face to face, e.g. U+2260 is 600 in Courier but 549 in Helvetica and
  // Times-Roman.
  const Row rows[] = {
      {"Courier", 0x2260, 600},          {"Courier-Oblique", 0x2211, 600},
      {"Helvetica", 0x2211, 600},        {"Helvetica", 0x2260, 549},
      {"Helvetica", 0x13E, 299},         {"Helvetica-Bold", 0x2211, 600},
      {"Helvetica-Bold", 0x221A, 549},   {"Helvetica-Bold", 0x165, 389},
      {"Times-Roman", 0x2260, 549},      {"Times-Roman", 0x2211, 600},
      {"Times-Roman", 0x10F, 588},       {"Times-Roman", 0x25CA, 471},
      {"Times-Roman", 0x221A, 453},      {"Times-Bold", 0x2264, 549},
      {"Times-Bold", 0x2202, 494},       {"Times-Bold", 0x13E, 394},
      {"Times-Italic", 0x13D, 611},      {"Times-Italic", 0x2206, 612},
      {"Times-Italic", 0x165, 300},      {"Times-BoldItalic", 0x2265, 549},
      {"Times-BoldItalic", 0x10F, 608},  {"Times-BoldItalic", 0x25CA, 494},
      {"TimesNewRoman,Italic", 0x13D, 611}, {"Symbol", 0x2211, 713},
      {"Symbol", 0x2260, 549},           {"ZapfDingbats", 206, 410},
  };
  for (const auto& r : rows) {
    const auto* m = get_font_metrics(r.font);
    ASSERT_NE(m, nullptr) << r.font;
    auto it = m->widths.find(r.ch);
    ASSERT_NE(it, m->widths.end()) << r.font << " U+" << std::hex << std::uint32_t(r.ch);
    EXPECT_EQ(it->second, r.width) << r.font << " U+" << std::hex << std::uint32_t(r.ch);
  }
}

TEST(StandardMetrics, TableShapes) {
  // the 314 Latin characters: printable ASCII, Latin-1 without the soft
  // hyphen, and 125 more
  for (const char* n : {"Courier", "Helvetica", "Helvetica-Bold", "Times-Roman", "Times-Bold",
                        "Times-Italic", "Times-BoldItalic"}) {
    const auto& w = get_font_metrics(n)->widths;
    // 95 printable ASCII plus 94 from 0xA1 to 0xFF plus 125 more makes 314.
    EXPECT_EQ(w.size(), 314u) << n;
    for (char32_t c = 0x20; c < 0x7F; ++c) EXPECT_TRUE(w.count(c)) << n << " " << std::uint32_t(c);
    // 0xA1 to 0xFF is 95 codes; leaving out 0xAD leaves 94.
    for (char32_t c = 0xA1; c <= 0xFF; ++c) EXPECT_EQ(w.count(c), c == 0xAD ? 0u : 1u) << n;
    for (char32_t c : {0x192, 0x218, 0x219, 0x2C6, 0x2026, 0x2122, 0x2212, 0x25CA, 0xF6C3, 0xFB01})
      EXPECT_TRUE(w.count(c)) << n << " " << std::uint32_t(c);
  }
  // Courier is monospaced, so every entry is 600.
  for (const auto& [c, w] : get_font_metrics("Courier")->widths) EXPECT_EQ(w, 600u);
  EXPECT_EQ(get_font_metrics("Symbol")->widths.size(), 190u);
  const auto& z = get_font_metrics("ZapfDingbats")->widths;
  EXPECT_EQ(z.size(), 201u);
  // ZapfDingbats has 201 width keys with gaps at these codes, while 206 is present.
  for (char32_t c : {0u, 80u, 113u, 116u, 207u}) EXPECT_EQ(z.count(c), 0u) << std::uint32_t(c);
  EXPECT_EQ(z.count(206), 1u);
}

TEST(StandardMetrics, GlyphTablesHoldEveryGlyph) {
  // all 315 glyphs of a Latin font, 190 of Symbol, 202 of ZapfDingbats
  for (const char* n : {"Courier", "Helvetica", "Helvetica-Bold", "Times-Roman", "Times-Bold", "Times-Italic",
                        "Times-BoldItalic"}) {
    const auto* m = get_font_metrics(n);
    // Each Latin glyphs table holds one entry more than its widths table (315 against 314), and
    // glyph_width agrees with widths on every shared character.
    EXPECT_EQ(m->glyphs.size(), 315u) << n;
    for (const auto& [c, w] : m->widths) EXPECT_EQ(m->glyph_width(c), w) << n << " " << std::uint32_t(c);
  }
  EXPECT_EQ(get_font_metrics("Symbol")->glyphs.size(), 190u);
  EXPECT_EQ(get_font_metrics("ZapfDingbats")->glyphs.size(), 202u);
  struct Row {
    const char* font;
    char32_t ch;
    std::optional<std::uint32_t> width;
  };
  // ZapfDingbats key 1 has a width entry but no glyph entry, while 0x2701 has a glyph entry with
  // the same 974, so the two tables use different keys. nullopt rows check misses.
  const Row rows[] = {
      {"Helvetica", 0x20AC, 556},      {"Times-Roman", 0x20AC, 500},   {"Courier-Bold", 0x20AC, 600},
      {"Times-Roman", 0x201C, 444},    {"Helvetica", 0x2022, 350},     {"Symbol", 0x3B1, 631},
      {"Symbol", 0x2022, 460},         {"ZapfDingbats", 0x20, 278},     {"ZapfDingbats", 0x2701, 974},
      {"ZapfDingbats", 0x25CF, 791},   {"ZapfDingbats", 1, std::nullopt}, {"Helvetica", 0x3B1, std::nullopt},
      {"Arial,Bold", 0x201C, 500},
  };
  for (const auto& r : rows)
    EXPECT_EQ(get_font_metrics(r.font)->glyph_width(r.ch), r.width) << r.font << " " << std::uint32_t(r.ch);
}

// Symbol's ascent and descent are both 0. CourierNew,Bold has its own values, and the aliases
// share the widths of their standard faces, while Times-Bold keeps widths of its own.
TEST(StandardMetrics, AscentDescentAndAliases) {
  const auto* sym = get_font_metrics("Symbol");
  EXPECT_EQ(sym->ascent, 0.0);
  EXPECT_EQ(sym->descent, 0.0);
  const auto* cn = get_font_metrics("CourierNew,Bold");
  EXPECT_EQ(cn->ascent, 627.0);
  EXPECT_EQ(cn->descent, -194.0);
  EXPECT_EQ(get_font_metrics("Arial,Bold")->widths, get_font_metrics("Helvetica-Bold")->widths);
  EXPECT_EQ(get_font_metrics("TimesNewRoman,BoldItalic")->widths,
            get_font_metrics("Times-BoldItalic")->widths);
  EXPECT_EQ(get_font_metrics("Times-Bold")->descent, -217.0);
  EXPECT_NE(get_font_metrics("Times-Bold")->widths, get_font_metrics("Times-Roman")->widths);
}

TEST(StandardMetrics, ConcurrentFirstUseSeesOneTable) {
  std::vector<std::thread> ts;
  std::vector<const FontMetricsTable*> seen(8);
  // Each thread writes only its own slot, and every join comes before the slots are read, so the
  // threads do not race on seen.
  for (int i = 0; i < 8; ++i) ts.emplace_back([&seen, i] { seen[i] = &FONT_METRICS(); });
  for (auto& t : ts) t.join();
  // A single distinct address means all eight threads got the same table, so it was built only
  // once.
  EXPECT_EQ(std::set<const FontMetricsTable*>(seen.begin(), seen.end()).size(), 1u);
}

}  // namespace
}  // namespace vantrel::font
