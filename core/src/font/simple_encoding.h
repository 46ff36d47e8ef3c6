// How a simple font gets its code map (one-byte code -> text): from its
// /Encoding value (a base encoding name, or a dictionary with BaseEncoding
// and Differences), else from the font's default, which depends on what the
// font embeds. The whole choice lives here; reading an embedded program
// needs the document, so whoever has it supplies the readings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "font/encoding_db.h"
#include "font/value_reader.h"
#include "model/objects.h"

namespace vantrel::font {

using SharedEncoding = std::shared_ptr<const EncodingMap>;

// The entries of a Differences array in order: integers 0..255 become codes,
// names become glyph names, everything else is skipped. Nothing when `diffs`
// is null or not an array. The array and its elements are read through `r`.
std::vector<DiffEntry> parse_differences(const model::PDFObject* diffs, const ValueReader& r = ValueReader());

// The glyphs a font's Differences name: the Latin set of the glyph list, or
// the own glyphs of the standard Symbol or ZapfDingbats font first.
enum class GlyphSet : std::uint8_t { Latin, Symbol, ZapfDingbats };

// The part of an encoding that fonts name by reference: the encoding
// dictionary itself, or the Differences array of a dictionary of their own.
enum class EncodingPart : std::uint8_t { Dictionary, Differences };

// What an encoding part reads as: the map of its Differences (of the part
// itself, or of the dictionary it is) written over the base map.
using EncodingPartBuild = std::function<EncodingMap(const model::PDFObject& part)>;

// The readings of a simple font's data that need the document: each gives
// null when there is nothing to read or the reading finds nothing usable.
class SimpleFontData {
 public:
  virtual ~SimpleFontData() = default;
  // The code map that `build` makes of the encoding part `ref` names, for
  // fonts of `glyphs` whose map it is written over is `base`. What it
  // gives depends on all three, so a document shares one reading among
  // the fonts that name the same object alike. Null when the part cannot
  // be read so (the caller reads it itself then).
  virtual SharedEncoding encoding_part(const model::PDFObject& ref, EncodingPart part, GlyphSet glyphs,
                                       const SharedEncoding& base, const EncodingPartBuild& build) const = 0;
  // The built-in encoding of the descriptor's embedded program: a Type 1
  // program (FontFile), a compact one (FontFile3), or a TrueType one
  // (FontFile2, its codes through its own cmap, read as a symbolic font's).
  virtual SharedEncoding type1_encoding(const model::Dict& descriptor) const = 0;
  virtual SharedEncoding compact_encoding(const model::Dict& descriptor) const = 0;
  virtual SharedEncoding truetype_encoding(const model::Dict& descriptor) const = 0;
};

// The code map of a simple font, `font_dict` read through `r`:
// - /Encoding a name or a dictionary: that encoding. Any other value (a
//   stream, say), or one that cannot be resolved, is ignored as if absent.
//   A dictionary given by reference, or the Differences array of one given
//   by reference, is read through `data` once for every font reading it
//   alike.
//   A dictionary of the standard Symbol or ZapfDingbats font (BaseFont
//   exactly that name) reads its Differences' names among the font's own
//   glyphs first, and without a BaseEncoding differs from the font's
//   default below (its program's encoding or its built-in one).
// - otherwise the font's default, the first of these that gives a map:
//   an embedded Type 1 program's built-in encoding (FontFile); else a compact
//   one's (FontFile3 /Subtype /Type1C); a symbolic TrueType font's (Flags
//   bit 3, FontFile2) codes through the program's own cmap; the built-in
//   encoding of the standard Symbol or ZapfDingbats font when nothing is
//   embedded; StandardEncoding. A Type 3 font's default is StandardEncoding.
// `data` null (no document) reads no embedded program. Never null.
SharedEncoding simple_font_encoding(const model::Dict& font_dict, const ValueReader& r, const SimpleFontData* data);

// The built-in encoding of a standard font that has one of its own
// ("Symbol", "ZapfDingbats"); null for every other name.
SharedEncoding standard_builtin_encoding(std::string_view basefont);

// The base encoding of that name (EncodingDB::get_encoding's choice), one
// map per process.
SharedEncoding base_encoding(std::string_view name);

}  // namespace vantrel::font
