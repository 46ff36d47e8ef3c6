// A detected table, its rows and the table result shape.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "layout/table/table_objects.h"

namespace vantrel::arena {
class ArenaLookup;
}

namespace vantrel::table {

// One row: a slot per column of the table, empty where no cell starts there.
struct CellGroup {
  std::vector<std::optional<BBox>> cells;
};

// Rows top to bottom, each with one slot per column left to right; a slot is
// absent (no cell there) or the cell's text, possibly empty.
using ExtractedRow = std::vector<std::optional<std::string>>;
using ExtractedTable = std::vector<ExtractedRow>;

struct Table {
  std::vector<BBox> cells;

  // Smallest x0 and top, largest x1 and bottom over the cells
  // (+inf, +inf, -inf, -inf without cells).
  BBox bbox() const noexcept;

  // Cells grouped into rows by equal top, slotted by the distinct x0 values.
  std::vector<CellGroup> rows() const;

  // Rows of cell texts: each cell gets the chars whose centre lies in it
  // (half-open: left and top sides inside, right and bottom outside).
  ExtractedTable extract(const std::vector<CharObj>& chars, const TextSettings& settings,
                         const arena::ArenaLookup& arena) const;
};

// The chars of each cell (cells in cell-id order): a sweep down the page
// that tests each char's centre only against the cells spanning it. Each
// cell's ids come out ascending.
std::vector<std::vector<CharId>> assign_chars_to_cells(const std::vector<BBox>& cells,
                                                       const std::vector<CharObj>& chars);

}  // namespace vantrel::table
