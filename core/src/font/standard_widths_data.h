// Advance widths of the standard PDF fonts as compact constant arrays, one per
// distinct width table, sorted by character. Generated data lives in
// standard_widths_data.cpp (tools/gen_standard_widths.py).
//
// Each font has two: its character table (courier(), ...), the font metrics
// handed out by name; and its glyph table (courierGlyphs(), ...), every glyph
// of the published metrics keyed by the character its glyph name stands for,
// which an encoding's glyph names are looked up in.
#pragma once

#include <cstdint>
#include <span>

namespace vantrel::font::standard_widths {

struct WidthEntry {
  std::uint32_t ch;     // Unicode code point (ZapfDingbats' character table: the N of glyph aN)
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

std::span<const WidthEntry> courierGlyphs() noexcept;
std::span<const WidthEntry> helveticaGlyphs() noexcept;
std::span<const WidthEntry> helveticaBoldGlyphs() noexcept;
std::span<const WidthEntry> timesRomanGlyphs() noexcept;
std::span<const WidthEntry> timesBoldGlyphs() noexcept;
std::span<const WidthEntry> timesItalicGlyphs() noexcept;
std::span<const WidthEntry> timesBoldItalicGlyphs() noexcept;
std::span<const WidthEntry> symbolGlyphs() noexcept;
std::span<const WidthEntry> zapfDingbatsGlyphs() noexcept;

}  // namespace vantrel::font::standard_widths
