// Crossings of vertical and horizontal edges, found by a top-to-bottom sweep
// that keeps the active vertical edges in buckets by x.
#pragma once

#include <cstddef>
#include <optional>
#include <cstdint>
#include <span>
#include <vector>

#include "layout/table/table_objects.h"

namespace vantrel::table {

using VEdgeId = std::uint32_t;
using HEdgeId = std::uint32_t;

// Vertical edges sorted by (x0, top), horizontal ones by (top, x0).
struct EdgeStore {
  std::vector<EdgeObj> v;
  std::vector<EdgeObj> h;
};

// The crossings at one point: entry i of v crossed entry i of h (a view
// into the map's flat arrays).
struct IntersectionIdx {
  std::span<const VEdgeId> v;
  std::span<const HEdgeId> h;
};

// Point (vertical edge's x0, horizontal edge's top) -> its crossings. Kept as
// a flat list sorted by x, then y (totally ordered doubles), which is the
// order every consumer wants; find() is a bisection.
class IntersectionMap {
 public:
  std::size_t size() const noexcept { return points_.size(); }
  bool empty() const noexcept { return points_.empty(); }
  const std::vector<Point>& points() const noexcept { return points_; }
  IntersectionIdx at(std::size_t i) const noexcept {
    const std::size_t b = start_[i], n = start_[i + 1] - b;
    return {std::span(v_).subspan(b, n), std::span(h_).subspan(b, n)};
  }
  // Index of a point, or size() when it is not in the map.
  std::size_t index_of(const Point& p) const noexcept;
  std::optional<IntersectionIdx> find(const Point& p) const noexcept {
    const std::size_t i = index_of(p);
    if (i == size()) return std::nullopt;
    return at(i);
  }
  // Starts a new point; points must come in ascending (x, y) order.
  void add_point(const Point& p);
  // Adds a crossing to the last point.
  void add_pair(VEdgeId v, HEdgeId h) {
    v_.push_back(v);
    h_.push_back(h);
    start_.back() = static_cast<std::uint32_t>(v_.size());
  }

 private:
  std::vector<Point> points_;
  std::vector<std::uint32_t> start_{0};  // point i's pairs: [start_[i], start_[i + 1])
  std::vector<VEdgeId> v_;
  std::vector<HEdgeId> h_;
};

struct IntersectionResult {
  EdgeStore store;
  IntersectionMap intersections;
};

// Every (vertical, horizontal) pair whose widened extents meet. Edges
// without orientation, and edges with a coordinate that is not finite, are
// left out (one edge at infinity would otherwise void the whole page).
IntersectionResult edges_to_intersections(const std::vector<EdgeObj>& edges, double x_tolerance,
                                          double y_tolerance);

}  // namespace vantrel::table
