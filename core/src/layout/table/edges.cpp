/*
 * Builds and cleans the edge lists that table detection runs on. Rectangles, curves, explicit
 * lines and clusters of aligned words each become EdgeObj values. merge_edges then optionally
 * snaps near-equal positions onto their cluster mean, groups edges by orientation and exact
 * position, and joins overlapping or near-touching pieces within each group. Edges without an
 * orientation come only from curve_to_edges, and snapping, merging and any orientation filter drop
 * them.
 */
#include "layout/table/edges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "layout/table/axis_clusters.h"
#include "layout/table/float_key.h"

namespace vantrel::table {

namespace {

// Width and height are plain differences, not absolute values, so they come out negative if an end
// is passed before its start.
EdgeObj make_edge(double x0, double top, double x1, double bottom, std::optional<Orientation> o,
                  std::string_view type) {
  EdgeObj e;
  e.x0 = x0;
  e.x1 = x1;
  e.top = top;
  e.bottom = bottom;
  e.width = x1 - x0;
  e.height = bottom - top;
  e.orientation = o;
  e.object_type = type;
  return e;
}

// Smallest x0 and top, largest x1 and bottom of a group of words.
BBox words_bbox(const std::vector<WordObj>& words, const std::vector<std::size_t>& idx) {
  // Starting from an inverted infinite box lets the first word set every side; an empty index list
  // returns that inverted box unchanged.
  BBox b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
         -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (std::size_t i : idx) {
    const WordObj& w = words[i];
    b.x0 = std::fmin(b.x0, w.x0);
    b.top = std::fmin(b.top, w.top);
    b.x1 = std::fmax(b.x1, w.x1);
    b.bottom = std::fmax(b.bottom, w.bottom);
  }
  return b;
}

double edge_position(const EdgeObj& e) {
  return e.orientation == Orientation::Vertical ? e.x0 : e.top;
}

// Moves the edges of every cluster onto the cluster's mean position.
void snap_group(std::vector<EdgeObj>& edges, bool vertical, double tolerance) {
  std::vector<double> keys;
  keys.reserve(edges.size());
  for (const EdgeObj& e : edges) keys.push_back(vertical ? e.x0 : e.top);
  std::vector<EdgeObj> out;
  out.reserve(edges.size());
  // Edges are reordered to follow the clusters that cluster_indices forms from the positions
  // within tolerance.
  for (const auto& cluster : cluster_indices(keys, tolerance, false)) {
    // Starting at -0.0 (the IEEE additive identity) keeps a cluster whose keys are all -0.0 at
    // -0.0.
    double sum = -0.0;
    for (std::size_t i : cluster) sum += keys[i];
    const double mean = sum / static_cast<double>(cluster.size());
    for (std::size_t i : cluster) {
      // Both ends move by the same delta so the edge keeps its extent: keys 10.0 and 10.4 in one
      // cluster give mean 10.2, shifting the edges by +0.2 and -0.2.
      EdgeObj e = edges[i];
      if (vertical) {
        const double delta = mean - e.x0;
        e.x0 = e.x0 + delta;
        e.x1 = e.x1 + delta;
      } else {
        const double delta = mean - e.top;
        e.top = e.top + delta;
        e.bottom = e.bottom + delta;
      }
      out.push_back(e);
    }
  }
  edges = std::move(out);
}

// Each side is snapped only when its tolerance is positive; the result lists vertical edges before
// horizontal ones.
std::vector<EdgeObj> snap_edges(const std::vector<EdgeObj>& edges, double snap_x, double snap_y) {
  std::vector<EdgeObj> v, h;
  for (const EdgeObj& e : edges) {
    if (e.orientation == Orientation::Vertical) v.push_back(e);
    else if (e.orientation == Orientation::Horizontal) h.push_back(e);
  }
  if (snap_x > 0) snap_group(v, true, snap_x);
  if (snap_y > 0) snap_group(h, false, snap_y);
  v.insert(v.end(), h.begin(), h.end());
  return v;
}

// Joins one group of collinear edges, sorted by their start.
void join_edge_group(std::vector<EdgeObj>& group, bool horizontal, double tolerance,
                     std::vector<EdgeObj>& out) {
  auto start = [&](const EdgeObj& e) { return horizontal ? e.x0 : e.top; };
  // The stable sort keeps equal starts in their input order.
  std::stable_sort(group.begin(), group.end(), [&](const EdgeObj& a, const EdgeObj& b) {
    return total_key(start(a)) < total_key(start(b));
  });
  // Pieces merge into the tail of out, and first marks where this group begins, so the group's
  // first piece is kept as is and later ones extend only pieces of the same group.
  const std::size_t first = out.size();
  for (const EdgeObj& e : group) {
    if (out.size() == first) {
      out.push_back(e);
      continue;
    }
    EdgeObj& last = out.back();
    if (horizontal) {
      // A piece that starts no more than tolerance past the current end joins it: with tolerance
      // 3, [0, 10] then [12, 20] become [0, 20], while [15, 20] would start a new piece; a piece
      // lying inside the current one changes nothing.
      if (e.x0 <= last.x1 + tolerance) {
        if (e.x1 > last.x1) {
          last.x1 = e.x1;
          last.width = last.x1 - last.x0;
        }
      } else {
        out.push_back(e);
      }
    } else {
      if (e.top <= last.bottom + tolerance) {
        if (e.bottom > last.bottom) {
          last.bottom = e.bottom;
          last.height = last.bottom - last.top;
        }
      } else {
        out.push_back(e);
      }
    }
  }
}

}  // namespace

std::vector<EdgeObj> rect_to_edges(const BBox& b) {
  return {
      make_edge(b.x0, b.top, b.x1, b.top, Orientation::Horizontal, edge_type::kRectEdge),
      make_edge(b.x0, b.bottom, b.x1, b.bottom, Orientation::Horizontal, edge_type::kRectEdge),
      make_edge(b.x0, b.top, b.x0, b.bottom, Orientation::Vertical, edge_type::kRectEdge),
      make_edge(b.x1, b.top, b.x1, b.bottom, Orientation::Vertical, edge_type::kRectEdge),
  };
}

// A segment is vertical when its x values differ by less than machine epsilon, otherwise
// horizontal by the same test on y; vertical is tested first, so a zero-length segment is
// vertical, and a diagonal segment gets no orientation.
std::vector<EdgeObj> curve_to_edges(std::span<const Point> points, std::string_view object_type) {
  std::vector<EdgeObj> out;
  if (points.size() < 2) return out;
  out.reserve(points.size() - 1);
  constexpr double eps = std::numeric_limits<double>::epsilon();
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const auto [ax, ay] = points[i];
    const auto [bx, by] = points[i + 1];
    std::optional<Orientation> o;
    if (std::abs(ax - bx) < eps) o = Orientation::Vertical;
    else if (std::abs(ay - by) < eps) o = Orientation::Horizontal;
    EdgeObj e;
    e.x0 = std::fmin(ax, bx);
    e.x1 = std::fmax(ax, bx);
    e.top = std::fmin(ay, by);
    e.bottom = std::fmax(ay, by);
    e.width = std::abs(e.x1 - e.x0);
    e.height = std::abs(e.bottom - e.top);
    e.orientation = o;
    e.object_type = object_type;
    out.push_back(e);
  }
  return out;
}

std::vector<EdgeObj> words_to_edges_h(const std::vector<WordObj>& words, std::uint32_t word_threshold) {
  std::vector<double> tops;
  tops.reserve(words.size());
  for (const WordObj& w : words) tops.push_back(w.top);
  std::vector<BBox> rows;
  for (const auto& row : cluster_indices(tops, 1.0, false)) {
    if (row.size() >= word_threshold) rows.push_back(words_bbox(words, row));
  }
  std::vector<EdgeObj> out;
  if (rows.empty()) return out;
  double min_x0 = rows.front().x0, max_x1 = rows.front().x1;
  for (const BBox& r : rows) {
    min_x0 = std::fmin(min_x0, r.x0);
    max_x1 = std::fmax(max_x1, r.x1);
  }
  for (const BBox& r : rows) {
    out.push_back(make_edge(min_x0, r.top, max_x1, r.top, Orientation::Horizontal, edge_type::kWordEdge));
    out.push_back(make_edge(min_x0, r.bottom, max_x1, r.bottom, Orientation::Horizontal, edge_type::kWordEdge));
  }
  return out;
}

// Words are clustered three ways, each within 1.0: by left edge, right edge and centre, so one
// word can belong to a group of each kind.
std::vector<EdgeObj> words_to_edges_v(const std::vector<WordObj>& words, std::uint32_t word_threshold) {
  std::vector<double> x0s, x1s, centres;
  for (const WordObj& w : words) {
    x0s.push_back(w.x0);
    x1s.push_back(w.x1);
    centres.push_back((w.x0 + w.x1) * 0.5);
  }
  std::vector<std::vector<std::size_t>> groups = cluster_indices(x0s, 1.0, false);
  for (auto* keys : {&x1s, &centres}) {
    for (auto& g : cluster_indices(*keys, 1.0, false)) groups.push_back(std::move(g));
  }
  // Largest groups go first, ties keeping the left, right, centre order; a group's box is kept
  // only if it overlaps no box kept before it, so a large column suppresses smaller overlapping
  // ones.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  std::vector<BBox> condensed;
  for (const auto& g : groups) {
    if (g.size() < word_threshold) continue;
    const BBox box = words_bbox(words, g);
    const bool overlaps = std::any_of(condensed.begin(), condensed.end(),
                                      [&](const BBox& c) { return bbox_overlap(box, c).has_value(); });
    if (!overlaps) condensed.push_back(box);
  }
  std::vector<EdgeObj> out;
  if (condensed.empty()) return out;
  // Every rule runs from the smallest top to the largest bottom of all kept boxes: one at each
  // box's x0 and a final one at the largest x1.
  std::stable_sort(condensed.begin(), condensed.end(),
                   [](const BBox& a, const BBox& b) { return total_key(a.x0) < total_key(b.x0); });
  double top = condensed.front().top, bottom = condensed.front().bottom, max_x1 = condensed.front().x1;
  for (const BBox& b : condensed) {
    top = std::fmin(top, b.top);
    bottom = std::fmax(bottom, b.bottom);
    max_x1 = std::fmax(max_x1, b.x1);
  }
  for (const BBox& b : condensed) {
    out.push_back(make_edge(b.x0, top, b.x0, bottom, Orientation::Vertical, edge_type::kWordEdge));
  }
  out.push_back(make_edge(max_x1, top, max_x1, bottom, Orientation::Vertical, edge_type::kWordEdge));
  return out;
}

std::vector<EdgeObj> filter_edges(const std::vector<EdgeObj>& edges, std::optional<Orientation> orientation,
                                  std::optional<std::string_view> object_type, double min_length) {
  std::vector<EdgeObj> out;
  for (const EdgeObj& e : edges) {
    if (orientation && e.orientation != orientation) continue;
    if (object_type && e.object_type != *object_type) continue;
    // The negated comparison also drops an edge whose length is NaN; an edge with no orientation
    // fails any given orientation filter.
    if (!(e.length() >= min_length)) continue;
    out.push_back(e);
  }
  return out;
}

std::vector<EdgeObj> merge_edges(std::vector<EdgeObj> edges, double snap_x, double snap_y, double join_x,
                                 double join_y) {
  if (snap_x > 0 || snap_y > 0) edges = snap_edges(edges, snap_x, snap_y);
  // Group by (orientation, position) in key order; horizontal groups first.
  std::vector<std::size_t> order;
  order.reserve(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    // Edges with no orientation are dropped here.
    if (edges[i].orientation) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto oa = *edges[a].orientation, ob = *edges[b].orientation;
    if (oa != ob) return oa < ob;
    return total_key(edge_position(edges[a])) < total_key(edge_position(edges[b]));
  });
  std::vector<EdgeObj> out;
  out.reserve(order.size());
  std::vector<EdgeObj> group;
  // Each pass takes the run of edges with the same orientation and exactly the same position key,
  // so only edges lying on one identical line, as snapping produces, are joined.
  for (std::size_t k = 0; k < order.size();) {
    const EdgeObj& head = edges[order[k]];
    const std::uint64_t pos = total_key(edge_position(head));
    const Orientation o = *head.orientation;
    group.clear();
    while (k < order.size() && *edges[order[k]].orientation == o &&
           total_key(edge_position(edges[order[k]])) == pos) {
      group.push_back(edges[order[k]]);
      ++k;
    }
    const bool horizontal = o == Orientation::Horizontal;
    join_edge_group(group, horizontal, horizontal ? join_x : join_y, out);
  }
  return out;
}

// A Coord becomes a line across the whole page bbox at that coordinate; Edge, Rect and Curve
// values contribute only their edges of the requested orientation.
std::vector<EdgeObj> explicit_edges(const std::vector<ExplicitLine>& lines, Orientation orientation,
                                    const BBox& page) {
  std::vector<EdgeObj> out;
  const bool vertical = orientation == Orientation::Vertical;
  auto keep_matching = [&](const std::vector<EdgeObj>& edges) {
    for (const EdgeObj& e : edges) {
      if (e.orientation == orientation) out.push_back(e);
    }
  };
  for (const ExplicitLine& line : lines) {
    if (const auto* c = std::get_if<ExplicitLine::Coord>(&line.value)) {
      if (vertical) {
        out.push_back(make_edge(c->value, page.top, c->value, page.bottom, orientation,
                                edge_type::kExplicitEdge));
      } else {
        out.push_back(make_edge(page.x0, c->value, page.x1, c->value, orientation,
                                edge_type::kExplicitEdge));
      }
    } else if (const auto* e = std::get_if<ExplicitLine::Edge>(&line.value)) {
      if (e->edge.orientation == orientation) out.push_back(e->edge);
    } else if (const auto* r = std::get_if<ExplicitLine::Rect>(&line.value)) {
      keep_matching(rect_to_edges(r->box));
    } else if (const auto* cv = std::get_if<ExplicitLine::Curve>(&line.value)) {
      keep_matching(curve_to_edges(cv->points, edge_type::kCurveEdge));
    }
  }
  return out;
}

}  // namespace vantrel::table
