// Code -> text maps of simple fonts: a Latin base encoding with an optional
// Differences list applied on top, every glyph name turned into text at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace vantrel::font {

// One element of a Differences array: a code sets the position, a glyph
// name fills it and advances.
struct DiffEntry {
  std::variant<std::uint8_t, std::string> value;

  static DiffEntry code(std::uint8_t c) { return DiffEntry{c}; }
  static DiffEntry name(std::string n) { return DiffEntry{std::move(n)}; }
};

using EncodingMap = std::unordered_map<std::uint8_t, std::string>;

// A font's own glyph names and their characters (glyph_names.h's GlyphMap).
using OwnGlyphNames = std::unordered_map<std::string_view, char32_t>;

struct EncodingDB {
  // "StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding" or
  // "PDFDocEncoding"; any other name selects StandardEncoding. Names that no
  // glyph rule converts are skipped. Never fails.
  static EncodingMap get_encoding(std::string_view name,
                                  const std::vector<DiffEntry>* differences = nullptr);
  // `differences` written over `map`. A name of `own`, the glyph set of the
  // font the map is for, gives its own character before the glyph rules:
  // ZapfDingbats names its glyphs a1, a2, ..., which mean nothing elsewhere.
  static void apply_differences(EncodingMap& map, const std::vector<DiffEntry>& differences,
                                const OwnGlyphNames* own = nullptr);
};

// The entry of a built-in encoding (an embedded program's): `code` gets the
// text of glyph `name` as a Differences entry gives it, replacing what the
// code had; a name no glyph rule converts leaves the code unmapped.
void assign_glyph(EncodingMap& map, std::uint8_t code, std::string_view name);

}  // namespace vantrel::font
