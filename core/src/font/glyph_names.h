// Glyph names to text, following the naming rules of the Adobe Glyph List:
// "uniXXXX[XXXX...]", "uXXXX[XX]", ligatures joined by "_", suffixes after
// "." ignored, and the list itself for every other name.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::font {

// Glyph name -> its one character. Built once per process on first use,
// never destroyed; 4,200 names (the list's entries with one code point).
using GlyphMap = std::unordered_map<std::string_view, char32_t>;
const GlyphMap& GLYPH_TO_CHAR();
// The whole of GLYPH_TO_CHAR.
inline const GlyphMap& glyphname2unicode() { return GLYPH_TO_CHAR(); }

// Throws PdfError UnknownGlyph (carrying the failing base or component) or
// InvalidUnicode (carrying the value of a "uXXXX" form out of range).
std::string name2unicode(std::string_view name);
// The same conversion for readers that skip what it does not convert (a
// font's encodings and glyph names, where a file may name any number of
// unknown glyphs): the text in `out`, or false, `out` then unspecified.
bool glyph_text(std::string_view name, std::string& out);

}  // namespace vantrel::font
