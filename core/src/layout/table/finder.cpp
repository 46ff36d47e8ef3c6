/*
 * Runs table detection over one page's chars and edges. find_tables collects candidate edges from
 * the vertical and horizontal strategies plus explicit lines, merges and length-filters them,
 * finds their intersections and turns those into cells and then tables.
 * extract_tables_from_objects wraps a TableFinder around the inputs and converts each found table
 * into its extracted text.
 */
#include "layout/table/finder.h"

#include "layout/table/cells.h"
#include "layout/table/axis_clusters.h"
#include "layout/table/edges.h"
#include "layout/table/intersections.h"
#include "layout/table/page_objects.h"
#include "layout/table/words.h"

namespace vantrel::table {

namespace {

// An unknown strategy name gives no edges. "lines" keeps page edges of the orientation that meet
// the prefilter length, "lines_strict" also requires the line object type, and "text" infers rules
// from the words.
std::vector<EdgeObj> strategy_edges(const std::string& strategy, Orientation o, const TableSettings& s,
                                    const std::vector<EdgeObj>& page_edges, const std::vector<WordObj>& words) {
  const bool vertical = o == Orientation::Vertical;
  if (strategy == "lines") return filter_edges(page_edges, o, std::nullopt, s.edge_min_length_prefilter);
  if (strategy == "lines_strict") {
    return filter_edges(page_edges, o, edge_type::kLine, s.edge_min_length_prefilter);
  }
  if (strategy == "text") {
    return vertical ? words_to_edges_v(words, s.min_words_vertical) : words_to_edges_h(words, s.min_words_horizontal);
  }
  return {};
}

}  // namespace

TableFinder TableFinder::from_objects(std::vector<CharObj> chars, std::vector<EdgeObj> edges,
                                      const PageGeometry& geom, const TableSettings& settings,
                                      const arena::ArenaLookup& arena) {
  return TableFinder(settings, arena, page_bbox_of(geom), std::move(chars), std::move(edges));
}

std::vector<EdgeObj> TableFinder::get_edges(const TableSettings& s, const std::vector<EdgeObj>& page_edges,
                                            const std::vector<WordObj>& words, const BBox& page_bbox) {
  std::vector<EdgeObj> out = strategy_edges(s.vertical_strategy, Orientation::Vertical, s, page_edges, words);
  for (EdgeObj& e : explicit_edges(s.explicit_vertical_lines, Orientation::Vertical, page_bbox)) out.push_back(e);
  for (EdgeObj& e : strategy_edges(s.horizontal_strategy, Orientation::Horizontal, s, page_edges, words)) {
    out.push_back(e);
  }
  for (EdgeObj& e : explicit_edges(s.explicit_horizontal_lines, Orientation::Horizontal, page_bbox)) {
    out.push_back(e);
  }
  return out;
}

std::vector<Table> TableFinder::find_tables() const {
  const TableSettings& s = settings_;
  std::vector<EdgeObj> edges;
  {
    std::vector<WordObj> words;
    // Words are extracted only when a text strategy needs them, and the enclosing block releases
    // them once the candidate edges exist.
    if (uses_text_strategy(s)) words = extract_words(chars_, s.text_settings, *arena_);
    edges = get_edges(s, edges_, words, page_bbox_);
  }
  edges = merge_edges(std::move(edges), s.snap_x_tolerance, s.snap_y_tolerance, s.join_x_tolerance,
                      s.join_y_tolerance);
  // This length filter runs after merging, so short pieces that join into a long enough edge
  // survive it.
  edges = filter_edges(edges, std::nullopt, std::nullopt, s.edge_min_length);
  const IntersectionResult ix =
      edges_to_intersections(edges, s.intersection_x_tolerance, s.intersection_y_tolerance);
  return cells_to_tables(intersections_to_cells(ix.intersections, ix.store));
}

std::vector<ExtractedTable> extract_tables_from_objects(std::vector<CharObj> chars, std::vector<EdgeObj> edges,
                                                        const PageGeometry& geom, const TableSettings& settings,
                                                        const arena::ArenaLookup& arena) {
  const TableFinder finder =
      TableFinder::from_objects(std::move(chars), std::move(edges), geom, settings, arena);
  std::vector<ExtractedTable> out;
  for (const Table& t : finder.find_tables()) {
    // With force_crop, a table whose bbox does not strictly overlap the page bbox is skipped; cell
    // text comes from the finder's own chars.
    if (geom.force_crop && !bbox_overlap_strict(t.bbox(), finder.page_bbox())) continue;
    out.push_back(t.extract(finder.chars(), settings.text_settings, arena));
  }
  return out;
}

}  // namespace vantrel::table
