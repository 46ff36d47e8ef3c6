// Advance widths of the standard PDF fonts as compact constant arrays, one per
// distinct width table, sorted by character. Generated data lives in
// standard_widths_data.cpp (tools/gen_standard_widths.py).
#pragma once

#include <cstdint>
#include <span>

namespace vantrel::font::standard_widths {

struct WidthEntry {
  std::uint32_t ch;     // Unicode code point (ZapfDingbats: the glyph number N of aN)
  std::uint16_t width;  // glyph units
};

std::span<const WidthEntry> courier() noexcept;
std::span<const WidthEntry> helvetica() noexcept;
std::span<const WidthEntry> helveticaBold() noexcept;
std::span<const WidthEntry> timesRoman() noexcept;
std::span<const WidthEntry> timesBold() noexcept;
std::span<const WidthEntry> timesItalic() noexcept;
std::span<const WidthEntry> timesBoldItalic() noexcept;
std::span<const WidthEntry> symbol() noexcept;
std::span<const WidthEntry> zapfDingbats() noexcept;

}  // namespace vantrel::font::standard_widths
