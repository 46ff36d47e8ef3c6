// The inputs of the table finder from a page recorded by the table
// collector: chars and edges in top-left page coordinates, clipped to the
// crop box when the page has one; the rules that make them, shared with
// page objects a caller gives by value; and the pre-test that lets batch
// extraction skip pages without ruling lines.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "layout/table/table_objects.h"

namespace vantrel::arena {
struct ArenaPage;
}

namespace vantrel::table {

// One rule per kind of page object, whether it comes from a page's
// interpretation or from a caller (the Python dictionaries of page objects):
// the box is in top-left coordinates and used as given, sizes are absolute.

// A char whose doctop is its top plus `initial_doctop`.
CharObj char_object(TextKey text, const BBox& box, double initial_doctop, double size, bool upright) noexcept;

// A painted line's edge: horizontal when its top and bottom differ by less
// than the double epsilon (the tolerance curve segments get too), otherwise
// vertical, so a slanted line counts as vertical.
EdgeObj line_edge(const BBox& box) noexcept;

// A rectangle's four sides (top, bottom, left, right), as rect_to_edges
// makes them.
std::vector<EdgeObj> rect_edges(const BBox& box);

// Chars and edges in the order the items were visited, figure contents
// where the figure stood. The chars' text keys are the arena's.
std::pair<std::vector<CharObj>, std::vector<EdgeObj>> collect_table_objects_from_arena(
    const arena::ArenaPage& page, const PageGeometry& geom);

// The crop box: page_bbox when it differs from the mediabox by 1e-6 or more
// in some position, else none.
std::optional<BBox> crop_box_of(const PageGeometry& geom) noexcept;

// Clips an edge's box to the crop box; false when nothing of it is left.
bool clip_edge_to_bbox(EdgeObj& edge, const BBox& crop) noexcept;

bool uses_text_strategy(const TableSettings& settings) noexcept;

bool uses_explicit_lines(const TableSettings& settings) noexcept;

// True when the page can be skipped (its result is no tables): never when
// it paints an edge or the settings give explicit lines; otherwise by the
// probe policy (Auto skips unless a strategy is "text").
bool should_skip_tables(const TableSettings& settings, bool has_edges) noexcept;

}  // namespace vantrel::table
