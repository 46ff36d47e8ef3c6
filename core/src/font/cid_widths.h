// Reading a CID font's W array into a code -> width map.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>

#include "model/hash.h"
#include "model/objects.h"

namespace vantrel::font {

// Widths in glyph units (thousandths of the text size) by code.
using WidthMap = std::unordered_map<std::uint32_t, double, model::SeededIntHash>;

// Turns an indirect reference into its object, or nothing.
using RefResolver = std::function<std::optional<model::PDFObject>(const model::PDFObjRef&)>;

// Reads the items of a W array: "first last w" ranges and "c [w0 w1 ...]"
// lists. References are resolved with `resolver` when one is given, else
// skipped. A range covers at most limits::kMaxCodeRange codes (longer ones are
// cut), and the whole array makes at most limits::kMaxWidthEntries
// assignments (the rest is ignored).
WidthMap get_widths(std::span<const model::PDFObject> items, const RefResolver* resolver = nullptr);

// A float as a code: truncated toward zero and clamped to 0..2^32-1, NaN to 0.
std::uint32_t width_code_from_number(double v) noexcept;

}  // namespace vantrel::font
