// Table cells from intersection points, and tables from cells that share
// corners.
#pragma once

#include <vector>

#include "layout/table/intersections.h"
#include "layout/table/table.h"
#include "layout/table/table_objects.h"

namespace vantrel::table {

BBoxKey bbox_key(const EdgeObj& e) noexcept;

// At most one cell per intersection point, in point order (x, then y): the
// rectangle with the nearest closable bottom rule and, for it, the nearest
// right rule, whose four corners are points joined by shared edges.
std::vector<BBox> intersections_to_cells(const IntersectionMap& intersections, const EdgeStore& store);

// Groups cells that share a corner point (breadth first), orders the groups
// by their smallest (top, x0) and drops groups of fewer than 2 cells.
std::vector<Table> cells_to_tables(std::vector<BBox> cells);

}  // namespace vantrel::table
