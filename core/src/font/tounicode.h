// Reading a font's ToUnicode CMap into a UnicodeMap. Line-oriented and
// tolerant: only the four mapping block kinds are read, the PostScript around
// them is not run, and whatever cannot be read is skipped silently. Entries
// and block words separated by blanks read as if each stood on its own line,
// so a CMap written on one line maps like the same CMap with line breaks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font/unicode_map.h"

namespace vantrel::font {

// Never fails. Range lines cover at most 65,536 codes each, cidrange lines
// make at most limits::kMaxCidRangeEntries assignments in all, and cidrange
// destinations stop at U+10FFFF.
UnicodeMap parse_tounicode_cmap(std::string_view data);

// Each "<...>" of a line, brackets included; a "<" without a later ">" ends the scan.
std::vector<std::string_view> extract_hex_sequences(std::string_view line);
// "<41>" -> 0x41: an optional "+", then hex digits fitting in 32 bits.
std::optional<std::uint32_t> parse_hex_value(std::string_view seq);
// "<0041>" -> the bytes 00 41; an odd digit count fails; "<>" is empty.
std::optional<std::string> parse_hex_bytes(std::string_view seq);

}  // namespace vantrel::font
