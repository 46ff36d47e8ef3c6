// Layout-preserving text of a table cell: a character grid (7.25 units per
// column, 13 per row) in which gaps between words and lines stay visible.
#pragma once

#include <span>
#include <string>

#include "layout/table/cell_text.h"
#include "layout/table/table_objects.h"

namespace vantrel::table {

inline constexpr double kLayoutColumnWidth = 7.25;
inline constexpr double kLayoutRowHeight = 13.0;

std::string extract_text_from_char_ids_layout(const std::vector<CharObj>& chars, std::span<const CharId> ids,
                                              const TextSettings& settings, const BBox& layout_bbox,
                                              const arena::ArenaLookup& arena);

std::string extract_text_layout_refs(std::span<const CharRef> chars, const TextSettings& settings,
                                     const BBox& layout_bbox, const arena::ArenaLookup& arena);

// The box's starting edge for a direction: Ttb top, Btt bottom, Ltr x0, Rtl x1.
double bbox_origin(const BBox& bbox, TextDir dir) noexcept;
// A word's coordinate for a direction, by the same rule.
double word_position(const WordObj& word, TextDir dir) noexcept;

}  // namespace vantrel::table
