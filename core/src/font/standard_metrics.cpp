/*
 * Builds the process-wide table of standard font metrics on the first call to FONT_METRICS, keyed
 * by font and alias name, and never frees it. get_font_metrics looks names up in that table
 * exactly. glyph_width answers from each entry's sorted glyph span by binary search.
 */
#include "font/standard_metrics.h"

#include <algorithm>
#include <span>

#include "font/standard_widths_data.h"

namespace vantrel::font {
namespace {

namespace sw = standard_widths;

using Table = std::span<const sw::WidthEntry>;

// Only the character table is copied into a hash map. The glyph table is kept as a span, so it
// must already be sorted for glyph_width.
FontMetrics make(double ascent, double descent, Table table, Table glyphs) {
  FontMetrics m;
  m.ascent = ascent;
  m.descent = descent;
  m.glyphs = glyphs;
  m.widths.reserve(table.size());
  for (const auto& e : table) m.widths.emplace(static_cast<char32_t>(e.ch), e.width);
  return m;
}

// Aliases share one pair of width tables with their base font. Symbol and ZapfDingbats get an
// ascent and descent of 0.
const FontMetricsTable* build() {
  auto* t = new FontMetricsTable();
  t->reserve(32);
  auto add = [t](std::string_view name, double a, double d, Table w, Table g) {
    t->emplace(name, make(a, d, w, g));
  };
  for (auto n : {"Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "CourierNew",
                 "CourierNew,Italic", "CourierNew,Bold", "CourierNew,BoldItalic"})
    add(n, 627.0, -194.0, sw::courier(), sw::courierGlyphs());
  for (auto n : {"Helvetica", "Helvetica-Oblique", "Arial", "Arial,Italic"})
    add(n, 718.0, -207.0, sw::helvetica(), sw::helveticaGlyphs());
  for (auto n : {"Helvetica-Bold", "Helvetica-BoldOblique", "Arial,Bold", "Arial,BoldItalic"})
    add(n, 718.0, -207.0, sw::helveticaBold(), sw::helveticaBoldGlyphs());
  for (auto n : {"Times-Roman", "TimesNewRoman"}) add(n, 683.0, -217.0, sw::timesRoman(), sw::timesRomanGlyphs());
  for (auto n : {"Times-Bold", "TimesNewRoman,Bold"}) add(n, 683.0, -217.0, sw::timesBold(), sw::timesBoldGlyphs());
  for (auto n : {"Times-Italic", "TimesNewRoman,Italic"})
    add(n, 683.0, -217.0, sw::timesItalic(), sw::timesItalicGlyphs());
  for (auto n : {"Times-BoldItalic", "TimesNewRoman,BoldItalic"})
    add(n, 683.0, -217.0, sw::timesBoldItalic(), sw::timesBoldItalicGlyphs());
  add("Symbol", 0.0, 0.0, sw::symbol(), sw::symbolGlyphs());
  add("ZapfDingbats", 0.0, 0.0, sw::zapfDingbats(), sw::zapfDingbatsGlyphs());
  return t;
}

}  // namespace

// lower_bound gives the first entry whose character is not below `ch`. For example, asking for
// 0x41 when the table holds 0x40 and 0x42 lands on 0x42, which is a miss.
std::optional<std::uint32_t> FontMetrics::glyph_width(char32_t ch) const noexcept {
  auto it = std::lower_bound(glyphs.begin(), glyphs.end(), ch,
                             [](const sw::WidthEntry& e, char32_t c) { return e.ch < c; });
  if (it == glyphs.end() || it->ch != ch) return std::nullopt;
  return it->width;
}

const FontMetricsTable& FONT_METRICS() {
  // The local static is set once, even with concurrent callers. It is never deleted, so returned
  // references stay valid.
  static const FontMetricsTable* table = build();
  return *table;
}

const FontMetrics* get_font_metrics(std::string_view name) {
  const auto& t = FONT_METRICS();
  auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}

}  // namespace vantrel::font
