// Reading a CMap program that a PDF embeds (a Type0 font's /Encoding
// stream), with the same token reader as ToUnicode CMaps. Its cidrange and
// cidchar entries are kept as ranges of codes (a cidchar is a range of one),
// so what the program costs grows with its entries, never with the codes a
// range covers; the later of two entries for one code wins, as in a CMap's
// own reading.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font/cmap.h"
#include "font/code_ranges.h"

namespace vantrel::font {

struct EmbeddedCMap {
  CodeRanges codes;
  std::optional<std::string> name;     // the program's /CMapName
  std::optional<std::string> usecmap;  // the name the program hands to usecmap
  std::optional<bool> vertical;        // from the program's /WMode
};

// Never fails. A range covers at most limits::kMaxCodeRange codes (the rest
// of a longer one maps nothing); a range whose ends differ in length, or
// codes longer than four bytes, map nothing.
EmbeddedCMap parse_embedded_cmap(std::string_view data);

// The map of a font whose /Encoding is an embedded CMap: `chain` holds the
// stream's reading and those of the streams it uses in turn (the font's
// own first, its entries winning), over what the CMap named `base_name`
// maps (named_cmap). Null when nothing maps any code. Its name and writing
// mode are the first reading's; without a /WMode, the name's.
std::shared_ptr<const CodeRangeCMap> combine_embedded_cmaps(const std::vector<EmbeddedCMap>& chain,
                                                            const std::optional<std::string>& base_name);

// The same over `base`: what the rest of the chain maps, a reading shared
// with other fonts (held, not copied), or a named CMap.
std::shared_ptr<const CodeRangeCMap> combine_embedded_cmaps(const std::vector<EmbeddedCMap>& chain, DynCMap base);

}  // namespace vantrel::font
