// The built-in encoding of a symbolic TrueType program: a simple TrueType
// font that declares itself symbolic and names no /Encoding reaches its
// glyphs through the program's own cmap, not through a Latin encoding.
#pragma once

#include <optional>
#include <string_view>

#include "font/encoding_db.h"

namespace vantrel::font {

// Each one-byte code goes to a glyph through the program's cmap: a (3,0)
// subtable maps the code, else 0xF000 + code; without one, a (1,0) subtable
// maps the code. Subtables of formats 0, 4 and 6 are read. A glyph's text
// comes from its name in the 'post' table (formats 1 and 2) as a
// Differences entry's does. A code whose glyph has no name, or a name
// without text, keeps its WinAnsiEncoding text, as pdfminer.six and
// pdftotext give such codes. Nothing when the program has neither subtable
// or its table directory cannot be read. Never throws for any input.
std::optional<EncodingMap> read_truetype_builtin_encoding(std::string_view program);

}  // namespace vantrel::font
