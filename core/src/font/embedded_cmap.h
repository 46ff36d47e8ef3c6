// Reading a CMap program that a PDF embeds (a Type0 font's /Encoding
// stream) into a CMap, with the same token reader as ToUnicode CMaps. Its
// cidrange and cidchar entries become explicit codes, so a code is found
// with one table lookup however many entries the program has, and the
// later of two entries for one code wins, as in a CMap's own reading.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "font/cmap.h"

namespace vantrel::font {

struct EmbeddedCMap {
  CMap map;                            // "CMapName" in attrs when the program defines it
  std::optional<std::string> usecmap;  // the name the program hands to usecmap
  std::optional<bool> vertical;        // from the program's /WMode
};

// Never fails. Ranges cover at most limits::kMaxCodeRange codes each and
// make at most `range_budget` codes in all (taken from it: programs that
// use one another share one budget); a range whose ends differ in length,
// or codes longer than four bytes, map nothing.
EmbeddedCMap parse_embedded_cmap(std::string_view data, std::size_t& range_budget);

// Adds what `base` (the CMap that `map` uses) maps and `map` does not: the
// base's explicit codes that `map` has no entry for, and the base's ranges
// after `map`'s own.
void add_used_cmap(CMap& map, const CMap& base);

// Whether the map maps any code at all.
bool maps_anything(const CMap& map) noexcept;

}  // namespace vantrel::font
