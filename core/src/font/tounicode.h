// Reading a font's ToUnicode CMap into a UnicodeMap. The CMap is read as
// PostScript tokens (cmap_tokens.h), so entries, destination arrays and
// strings may run over any number of lines, or share one; only the four
// mapping block kinds are read, the PostScript around them is not run, and
// whatever cannot be read is skipped silently.
#pragma once

#include <string_view>

#include "font/unicode_map.h"

namespace vantrel::font {

// Never fails. Where definitions overlap, the later one in the data wins,
// whatever their kinds. A destination string is UTF-16BE when its length
// is even; one byte is the code point of that byte (so a range <00> <7f>
// <00> maps each code to itself), and of a longer odd length the last byte
// is dropped. Ranges cover at most limits::kMaxCodeRange codes each,
// cidrange entries make at most limits::kMaxCidRangeEntries assignments in
// all, and cidrange destinations stop at U+10FFFF.
UnicodeMap parse_tounicode_cmap(std::string_view data);

}  // namespace vantrel::font
