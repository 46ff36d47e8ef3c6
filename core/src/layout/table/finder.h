// Table detection for one page: words (for a text strategy), candidate edges
// by strategy, merging, the length filter, the intersection sweep, cells and
// tables, the optional crop filter, and cell text.
#pragma once

#include <vector>

#include "layout/table/table.h"
#include "layout/table/table_objects.h"

namespace vantrel::arena {
class ArenaLookup;
}

namespace vantrel::table {

class TableFinder {
 public:
  static TableFinder from_objects(std::vector<CharObj> chars, std::vector<EdgeObj> edges,
                                  const PageGeometry& geom, const TableSettings& settings,
                                  const arena::ArenaLookup& arena);

  std::vector<Table> find_tables() const;

  // Vertical candidates (strategy edges, then explicit ones), then horizontal.
  static std::vector<EdgeObj> get_edges(const TableSettings& settings, const std::vector<EdgeObj>& page_edges,
                                        const std::vector<WordObj>& words, const BBox& page_bbox);

  const TableSettings& settings() const noexcept { return settings_; }
  const std::vector<CharObj>& chars() const noexcept { return chars_; }
  const std::vector<EdgeObj>& edges() const noexcept { return edges_; }
  const BBox& page_bbox() const noexcept { return page_bbox_; }
  const arena::ArenaLookup& arena() const noexcept { return *arena_; }

 private:
  TableFinder(TableSettings s, const arena::ArenaLookup& a, BBox pb, std::vector<CharObj> c,
              std::vector<EdgeObj> e)
      : settings_(std::move(s)), arena_(&a), page_bbox_(pb), chars_(std::move(c)), edges_(std::move(e)) {}

  TableSettings settings_;
  const arena::ArenaLookup* arena_;
  BBox page_bbox_;
  std::vector<CharObj> chars_;
  std::vector<EdgeObj> edges_;
};

// The page's tables as cell texts. Never fails.
std::vector<ExtractedTable> extract_tables_from_objects(std::vector<CharObj> chars, std::vector<EdgeObj> edges,
                                                        const PageGeometry& geom, const TableSettings& settings,
                                                        const arena::ArenaLookup& arena);

}  // namespace vantrel::table
