// Built-in metrics of the 14 standard PDF fonts and 12 common alias names,
// used when a font dictionary gives no width for a code.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace vantrel::font {

struct FontMetrics {
  double ascent = 0.0;   // glyph units
  double descent = 0.0;  // glyph units
  std::unordered_map<char32_t, std::uint32_t> widths;  // character -> advance, glyph units
};

using FontMetricsTable = std::unordered_map<std::string_view, FontMetrics>;

// The process-wide table of the 26 names, built once on first use and never
// destroyed or changed.
const FontMetricsTable& FONT_METRICS();

// The entry stored under exactly `name` (no prefix stripping, no case folding).
const FontMetrics* get_font_metrics(std::string_view name);

}  // namespace vantrel::font
