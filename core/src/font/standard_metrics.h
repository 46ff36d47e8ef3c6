// Built-in metrics of the 14 standard PDF fonts and 12 common alias names,
// used when a font dictionary gives no width for a code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "font/standard_widths_data.h"

namespace vantrel::font {

struct FontMetrics {
  double ascent = 0.0;   // glyph units
  double descent = 0.0;  // glyph units
  std::unordered_map<char32_t, std::uint32_t> widths;  // character -> advance, glyph units
  // Every glyph of the font by the character its glyph name stands for,
  // sorted: what a simple font's encoding is looked up in. Unlike `widths`
  // it holds the Latin fonts' Euro, and ZapfDingbats' glyphs by character.
  std::span<const standard_widths::WidthEntry> glyphs;

  // The advance of the glyph whose name stands for `ch`, glyph units.
  std::optional<std::uint32_t> glyph_width(char32_t ch) const noexcept;
};

using FontMetricsTable = std::unordered_map<std::string_view, FontMetrics>;

// The process-wide table of the 26 names, built once on first use and never
// destroyed or changed.
const FontMetricsTable& FONT_METRICS();

// The entry stored under exactly `name` (no prefix stripping, no case folding).
const FontMetrics* get_font_metrics(std::string_view name);

}  // namespace vantrel::font
