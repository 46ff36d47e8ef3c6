/*
 * Builds a table's cell texts. rows() slots the cells by row and column, and the present cells are
 * numbered row by row and matched with chars by assign_chars_to_cells. Each slot then becomes
 * nullopt (no cell), an empty string (no chars), or the text from the plain or layout builder that
 * settings.layout selects.
 */
#include "layout/table/table.h"

#include "layout/table/cell_text.h"
#include "layout/table/layout_text.h"

namespace vantrel::table {

ExtractedTable Table::extract(const std::vector<CharObj>& chars, const TextSettings& settings,
                              const arena::ArenaLookup& arena) const {
  const std::vector<CellGroup> table_rows = rows();
  std::vector<BBox> numbered;
  std::vector<std::vector<std::optional<std::uint32_t>>> slots(table_rows.size());
  for (std::size_t r = 0; r < table_rows.size(); ++r) {
    for (const auto& cell : table_rows[r].cells) {
      if (cell) {
        slots[r].push_back(static_cast<std::uint32_t>(numbered.size()));
        numbered.push_back(*cell);
      } else {
        slots[r].push_back(std::nullopt);
      }
    }
  }
  const auto ids = assign_chars_to_cells(numbered, chars);
  ExtractedTable result;
  result.reserve(slots.size());
  for (const auto& row : slots) {
    ExtractedRow& out = result.emplace_back();
    out.reserve(row.size());
    for (const auto& id : row) {
      if (!id) {
        out.emplace_back(std::nullopt);
      } else if (ids[*id].empty()) {
        out.emplace_back(std::string());
      } else if (!settings.layout) {
        out.emplace_back(extract_text_from_char_ids(chars, ids[*id], settings, arena));
      } else {
        // Only the layout builder gets the cell's box, numbered[*id].
        out.emplace_back(extract_text_from_char_ids_layout(chars, ids[*id], settings, numbered[*id], arena));
      }
    }
  }
  return result;
}

}  // namespace vantrel::table
