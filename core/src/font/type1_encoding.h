// The built-in encoding of an embedded Type 1 font program, read from the
// clear-text part that comes before its encrypted part. A simple font whose
// dictionary names no /Encoding uses it instead of StandardEncoding: symbol
// and TeX fonts put their glyphs at codes of their own there.
#pragma once

#include <optional>
#include <string_view>

#include "font/encoding_db.h"

namespace vantrel::font {

// `/Encoding StandardEncoding def` gives StandardEncoding. An encoding built
// as an array (`/Encoding 256 array ... dup 99 /bullet put ... def`) gives
// its `dup code /name put` entries in the order written, a later entry for a
// code replacing an earlier one; each glyph name becomes text as in a
// Differences array, and a name with no text leaves its code unmapped.
// Nothing when the program declares no encoding or one this reading does not
// know (another encoding's name), so the caller keeps its default. Reads at
// most limits::kMaxType1ClearText bytes and kMaxType1EncodingEntries entries.
std::optional<EncodingMap> read_type1_builtin_encoding(std::string_view cleartext);

}  // namespace vantrel::font
