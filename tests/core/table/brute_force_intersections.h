// The crossings of a sorted edge store found by testing every pair: the
// oracle the sweep of edges_to_intersections is checked against, and its
// baseline in the benchmarks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "layout/table/float_key.h"
#include "layout/table/intersections.h"

namespace vantrel::table {

// The same map as the sweep over `store` (the store of its result): points
// by x, then y, each point's pairs by (vertical, horizontal).
inline IntersectionMap brute_force_intersections(const EdgeStore& store, double x_tolerance, double y_tolerance) {
  IntersectionMap map;
  if (!std::isfinite(x_tolerance) || std::isnan(y_tolerance)) return map;
  struct Hit {
    std::uint64_t x, y;
    VEdgeId v;
    HEdgeId h;
  };
  std::vector<Hit> hits;
  for (HEdgeId j = 0; j < store.h.size(); ++j) {
    const EdgeObj& e = store.h[j];
    const double left = e.x0 - x_tolerance, right = e.x1 + x_tolerance;
    for (VEdgeId i = 0; i < store.v.size(); ++i) {
      const EdgeObj& v = store.v[i];
      // Active in the sweep (added at or before the query, removed at or
      // after it) and within the bounds of the lane test.
      const bool active = v.top - y_tolerance <= e.top && v.bottom + y_tolerance >= e.top;
      const bool in_lane = left <= v.x0 && v.x0 <= right && v.top <= e.top + y_tolerance &&
                           v.bottom >= e.top - y_tolerance;
      if (active && in_lane) hits.push_back({total_key(v.x0), total_key(e.top), i, j});
    }
  }
  std::sort(hits.begin(), hits.end(),
            [](const Hit& a, const Hit& b) { return std::tie(a.x, a.y, a.v, a.h) < std::tie(b.x, b.y, b.v, b.h); });
  for (std::size_t k = 0; k < hits.size(); ++k) {
    if (k == 0 || hits[k].x != hits[k - 1].x || hits[k].y != hits[k - 1].y)
      map.add_point({store.v[hits[k].v].x0, store.h[hits[k].h].top});
    map.add_pair(hits[k].v, hits[k].h);
  }
  return map;
}

}  // namespace vantrel::table
