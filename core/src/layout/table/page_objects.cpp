/*
 * Converts a page's arena content into the chars and edges table detection works on. Collector
 * walks the item list, descending into figures, maps each PDF coordinate from the mediabox's y-up
 * frame to a top-left, y-down one, and turns chars, lines, rectangles and curves into CharObj and
 * EdgeObj values, clipping or dropping them against the crop box when the page has one. The
 * remaining functions build those objects and decide from the settings whether table search is
 * skipped.
 */
#include "layout/table/page_objects.h"

#include <cmath>
#include <limits>

#include "arena/types.h"
#include "layout/table/edges.h"

namespace vantrel::table {

namespace {

struct Frame {
  double mx0, my0, height;  // mediabox offsets and page height

  explicit Frame(const PageGeometry& g) : mx0(g.mediabox[0]), my0(g.mediabox[1]), height(g.mediabox[3] - g.mediabox[1]) {}

  // (x0, y0, x1, y1) in PDF coordinates to (x0, top, x1, bottom).
  BBox to_top_left_bbox(double x0, double y0, double x1, double y1) const noexcept {
    // Example: with mediabox (0, 0, 612, 792), a box from y 100 to 120 becomes top 672, bottom
    // 692.
    return {x0 + mx0, my0 + (height - y1), x1 + mx0, my0 + (height - y0)};
  }
  Point to_top_left(double x, double y) const noexcept { return {x + mx0, my0 + (height - y)}; }
};

// Clips a box; the surviving width and height, or nothing.
std::optional<std::pair<double, double>> clip_box(BBox& b, const BBox& crop) noexcept {
  b.top = std::fmax(b.top, crop.top);
  b.bottom = std::fmin(b.bottom, crop.bottom);
  b.x0 = std::fmax(b.x0, crop.x0);
  b.x1 = std::fmin(b.x1, crop.x1);
  const double w = b.x1 - b.x0, h = b.bottom - b.top;
  // A box clipped away has a negative side; a zero-width or zero-height box, such as a line,
  // survives, but one shrunk to a point does not, and NaN sizes fail the tests.
  if (w >= 0 && h >= 0 && w + h > 0) return std::pair(w, h);
  return std::nullopt;
}

class Collector {
 public:
  Collector(const PageGeometry& g) : geom_(g), frame_(g), crop_(crop_box_of(g)) {}

  void visit(const arena::ArenaItem& item) {
    std::visit([&](const auto& v) { on(v); }, static_cast<const arena::ArenaItem::variant&>(item));
  }

  // Figures are walked with a work list: content can nest them deeply.
  void visit_all(const arena::ArenaList<arena::ArenaItem>& items) {
    struct Cursor {
      const arena::ArenaList<arena::ArenaItem>* list;
      std::size_t next;
    };
    std::vector<Cursor> stack{{&items, 0}};
    while (!stack.empty()) {
      // top refers into stack and is not used after push_back, which may reallocate; next is
      // advanced before a figure's list is pushed, so the walk resumes after the figure.
      Cursor& top = stack.back();
      if (top.next == top.list->size()) {
        stack.pop_back();
        continue;
      }
      const arena::ArenaItem& item = (*top.list)[top.next++];
      if (const auto* fig = std::get_if<arena::ArenaFigure>(&item)) {
        stack.push_back({&fig->items, 0});
      } else {
        visit(item);
      }
    }
  }

  std::vector<CharObj> chars;
  std::vector<EdgeObj> edges;

 private:
  void add_edge(EdgeObj e) {
    // Without a crop box edges are kept as they are.
    if (crop_ && !clip_edge_to_bbox(e, *crop_)) return;
    edges.push_back(e);
  }

  void on(const arena::ArenaChar& c) {
    BBox b = frame_.to_top_left_bbox(c.bbox[0], c.bbox[1], c.bbox[2], c.bbox[3]);
    // A char partly outside the crop box keeps only its clipped box.
    if (crop_ && !clip_box(b, *crop_)) return;
    chars.push_back(char_object(c.text, b, geom_.initial_doctop, c.size, c.upright));
  }

  void on(const arena::ArenaLine& l) {
    // Endpoints are put in ascending order so the box has x0 <= x1 and y0 <= y1 whichever way the
    // line runs.
    const double x0 = l.p0[0] < l.p1[0] ? l.p0[0] : l.p1[0];
    const double x1 = l.p0[0] < l.p1[0] ? l.p1[0] : l.p0[0];
    const double y0 = l.p0[1] < l.p1[1] ? l.p0[1] : l.p1[1];
    const double y1 = l.p0[1] < l.p1[1] ? l.p1[1] : l.p0[1];
    // Clipping keeps the orientation decided on the whole line.
    add_edge(line_edge(frame_.to_top_left_bbox(x0, y0, x1, y1)));
  }

  void on(const arena::ArenaRect& r) {
    const auto& q = r.bbox;
    const double x0 = q[0] < q[2] ? q[0] : q[2], x1 = q[0] < q[2] ? q[2] : q[0];
    const double y0 = q[1] < q[3] ? q[1] : q[3], y1 = q[1] < q[3] ? q[3] : q[1];
    for (const EdgeObj& e : rect_edges(frame_.to_top_left_bbox(x0, y0, x1, y1))) add_edge(e);
  }

  void on(const arena::ArenaCurve& c) {
    std::vector<Point> pts;
    pts.reserve(c.pts.size());
    for (const auto& p : c.pts) pts.push_back(frame_.to_top_left(p[0], p[1]));
    for (const EdgeObj& e : curve_to_edges(pts, edge_type::kCurveEdge)) add_edge(e);
  }

  void on(const arena::ArenaImage&) {}
  // visit_all never passes a figure to visit; this overload only completes the variant.
  void on(const arena::ArenaFigure&) {}  // walked by visit_all

  const PageGeometry& geom_;
  Frame frame_;
  std::optional<BBox> crop_;
};

}  // namespace

CharObj char_object(TextKey text, const BBox& b, double initial_doctop, double size, bool upright) noexcept {
  CharObj o;
  o.text = text;
  o.x0 = b.x0;
  o.x1 = b.x1;
  o.top = b.top;
  o.bottom = b.bottom;
  o.doctop = b.top + initial_doctop;
  o.width = std::abs(b.x1 - b.x0);
  o.height = std::abs(b.bottom - b.top);
  o.size = size;
  o.upright = upright;
  return o;
}

EdgeObj line_edge(const BBox& b) noexcept {
  constexpr double eps = std::numeric_limits<double>::epsilon();
  EdgeObj e;
  e.x0 = b.x0;
  e.x1 = b.x1;
  e.top = b.top;
  e.bottom = b.bottom;
  e.width = std::abs(b.x1 - b.x0);
  e.height = std::abs(b.bottom - b.top);
  // Horizontal only when the height is below machine epsilon; every other line, sloped ones
  // included, is Vertical.
  e.orientation = std::abs(b.top - b.bottom) < eps ? Orientation::Horizontal : Orientation::Vertical;
  e.object_type = edge_type::kLine;
  return e;
}

std::vector<EdgeObj> rect_edges(const BBox& b) {
  std::vector<EdgeObj> out = rect_to_edges(b);
  // rect_to_edges keeps signed sizes for explicit lines; a painted or given
  // rectangle may name its corners in any order.
  for (EdgeObj& e : out) {
    if (e.orientation == Orientation::Horizontal) {
      e.width = std::abs(e.width);
    } else {
      e.height = std::abs(e.height);
    }
  }
  return out;
}

std::optional<BBox> crop_box_of(const PageGeometry& g) noexcept {
  for (int i = 0; i < 4; ++i) {
    // A page box differing from the mediabox by 1e-6 or more in any coordinate turns on clipping;
    // otherwise nothing is clipped.
    if (std::abs(g.page_bbox[i] - g.mediabox[i]) >= 1e-6) return page_bbox_of(g);
  }
  return std::nullopt;
}

bool clip_edge_to_bbox(EdgeObj& e, const BBox& crop) noexcept {
  BBox b = e.bbox();
  const auto size = clip_box(b, crop);
  if (!size) return false;
  e.x0 = b.x0;
  e.x1 = b.x1;
  e.top = b.top;
  e.bottom = b.bottom;
  e.width = size->first;
  e.height = size->second;
  return true;
}

std::pair<std::vector<CharObj>, std::vector<EdgeObj>> collect_table_objects_from_arena(
    const arena::ArenaPage& page, const PageGeometry& geom) {
  Collector c(geom);
  c.visit_all(page.items);
  return {std::move(c.chars), std::move(c.edges)};
}

bool uses_text_strategy(const TableSettings& s) noexcept {
  return s.vertical_strategy == "text" || s.horizontal_strategy == "text";
}

bool uses_explicit_lines(const TableSettings& s) noexcept {
  return !s.explicit_vertical_lines.empty() || !s.explicit_horizontal_lines.empty();
}

bool should_skip_tables(const TableSettings& s, bool has_edges) noexcept {
  // Explicit lines make tables without any painted rule: skipping such a
  // page would silently drop the caller's table.
  if (has_edges || uses_explicit_lines(s)) return false;
  // Auto skips an edgeless page unless a strategy is text, which can find tables without drawn
  // edges.
  switch (s.probe_policy) {
    case TableProbePolicy::Auto: return !uses_text_strategy(s);
    case TableProbePolicy::Always: return true;
    case TableProbePolicy::Never: return false;
  }
  // Reached only for a probe_policy outside the three listed values.
  return false;
}

}  // namespace vantrel::table
