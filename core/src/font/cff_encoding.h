// The built-in encoding of an embedded compact font program (CFF, the
// FontFile3 /Type1C of a simple font). A simple font whose dictionary names
// no /Encoding uses it instead of StandardEncoding, as it uses a Type 1
// program's: TeX and symbol fonts that passed through a PostScript-to-PDF
// converter or an optimiser are stored this way.
#pragma once

#include <optional>
#include <string_view>

#include "font/encoding_db.h"

namespace vantrel::font {

// Reads the header, the Name INDEX, the first font's Top DICT and the String
// INDEX, then the Top DICT's Encoding (the predefined Standard or Expert
// encoding, or formats 0 and 1 with supplements) and charset (the predefined
// ISOAdobe, Expert or ExpertSubset charset, or formats 0, 1 and 2): each code
// gives a glyph, each glyph a string ID, each string ID a glyph name (a
// standard string or one of the String INDEX), and each name becomes text as
// in a Differences array. A name without text leaves its code unmapped; a
// code encoded twice keeps its later entry.
//
// The Standard encoding gives StandardEncoding as it is, the Expert encoding
// its names code by code. Nothing for a CID-keyed program (its Top DICT has
// ROS), a program that is not CFF version 1, or one whose needed structures
// run past its end or hold values the format does not allow: the caller then
// keeps its default. Never throws for any input.
std::optional<EncodingMap> read_cff_builtin_encoding(std::string_view program);

}  // namespace vantrel::font
