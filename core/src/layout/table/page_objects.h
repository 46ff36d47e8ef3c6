// The inputs of the table finder from a page recorded by the table
// collector: chars and edges in top-left page coordinates, clipped to the
// crop box when the page has one; and the pre-test that lets batch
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
