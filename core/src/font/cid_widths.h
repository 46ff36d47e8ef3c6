// Reading a CID font's W array into a code -> width map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "model/resolver.h"
#include "model/objects.h"
#include "utils/flat_int_map.h"

namespace vantrel::font {

// Widths in glyph units (thousandths of the text size) by code.
using WidthMap = utils::FlatIntMap<double>;

// A font's explicit widths by code, glyph units; an entry may hold no width.
// Fonts naming one /W share one reading of it.
using FontWidthMap = utils::FlatIntMap<std::optional<double>>;
using SharedWidths = std::shared_ptr<const FontWidthMap>;

// Reads the items of a W array: "first last w" ranges and "c [w0 w1 ...]"
// lists. References, the items' and the list elements', are resolved with
// `resolver` when one is given, else skipped. Codes outside 0..2^32-1 name
// none: a range's end past the codes stops at the last code, a list stops
// there instead of wrapping, and a first code outside them adds nothing. A
// range covers at most limits::kMaxCodeRange codes (longer ones are cut),
// and the whole array makes at most limits::kMaxWidthEntries assignments
// (the rest is ignored).
WidthMap get_widths(std::span<const model::PDFObject> items, const model::ValueResolver* resolver = nullptr);

// get_widths of a composite font's /W array, as the font holds it.
FontWidthMap read_cid_widths(const model::Array& w, const model::ValueResolver* resolver = nullptr);
// How many codes a simple font's /Widths can give at most: FirstChar on,
// no more than limits::kMaxCodeRange, nor than FirstChar..LastChar name.
std::size_t simple_widths_limit(std::int64_t first, std::optional<std::int64_t> last) noexcept;
// A simple font's /Widths: element i is the width of code first + i, for
// the first `limit` elements (simple_widths_limit) that name a code in
// 0..2^32-1; each element may be a reference, resolved with `resolver`.
FontWidthMap read_simple_widths(const model::Array& widths, std::int64_t first, std::size_t limit,
                                const model::ValueResolver* resolver = nullptr);

// A rough size of what `widths` holds: its table's slots.
std::size_t estimate_bytes(const FontWidthMap& widths) noexcept;

// A float as a code: truncated toward zero; nothing outside 0..2^32-1 (a
// code there names none), NaN 0.
std::optional<std::uint32_t> width_code_from_number(double v) noexcept;

}  // namespace vantrel::font
