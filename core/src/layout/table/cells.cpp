#include "layout/table/cells.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>

#include "layout/table/float_key.h"

namespace vantrel::table {

namespace {

using KeyList = std::vector<BBoxKey>;

void sort_dedup_edge_ids(KeyList& keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

bool edge_lists_intersect(const KeyList& a, const KeyList& b) {
  auto i = a.begin(), j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return true;
    if (*i < *j) ++i;
    else ++j;
  }
  return false;
}

// Per-edge lists of the points on the edge, found through a sorted list of
// (edge key, point) pairs.
class EdgePoints {
 public:
  void add(const BBoxKey& k, std::uint32_t point) { pairs_.push_back({k, point}); }

  // Sorts each edge's points by `coord` (stable over the ascending indices
  // they were entered in) and removes consecutive duplicates.
  template <class Coord>
  void finish(Coord coord) {
    std::stable_sort(pairs_.begin(), pairs_.end(), [&](const Entry& a, const Entry& b) {
      if (a.key != b.key) return a.key < b.key;
      return total_key(coord(a.point)) < total_key(coord(b.point));
    });
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end(),
                             [](const Entry& a, const Entry& b) { return a.key == b.key && a.point == b.point; }),
                 pairs_.end());
  }

 private:
  struct Entry {
    BBoxKey key;
    std::uint32_t point;
  };
  std::vector<Entry> pairs_;

 public:
  // Entries are laid out contiguously, so a run of points reads as an array
  // through this view.
  struct PointRun {
    const Entry* first = nullptr;
    const Entry* last = nullptr;
  };
  PointRun run(const BBoxKey& k) const {
    auto lo = std::lower_bound(pairs_.begin(), pairs_.end(), k,
                               [](const Entry& e, const BBoxKey& key) { return e.key < key; });
    auto hi = lo;
    while (hi != pairs_.end() && hi->key == k) ++hi;
    return {pairs_.data() + (lo - pairs_.begin()), pairs_.data() + (hi - pairs_.begin())};
  }
  static std::uint32_t point_of(const Entry& e) { return e.point; }
};

class CellFinder {
 public:
  CellFinder(const IntersectionMap& map, const EdgeStore& store) : map_(map) {
    const auto& pts = map.points();
    const std::size_t n = pts.size();
    v_keys_.resize(n);
    h_keys_.resize(n);
    for (std::uint32_t p = 0; p < n; ++p) {
      const IntersectionIdx idx = map.at(p);
      for (VEdgeId v : idx.v) v_keys_[p].push_back(bbox_key(store.v[v]));
      for (HEdgeId h : idx.h) h_keys_[p].push_back(bbox_key(store.h[h]));
      sort_dedup_edge_ids(v_keys_[p]);
      sort_dedup_edge_ids(h_keys_[p]);
      for (const BBoxKey& k : v_keys_[p]) on_v_.add(k, p);
      for (const BBoxKey& k : h_keys_[p]) on_h_.add(k, p);
    }
    on_v_.finish([&](std::uint32_t p) { return pts[p].second; });
    on_h_.finish([&](std::uint32_t p) { return pts[p].first; });
  }

  bool edge_connects(std::uint32_t a, std::uint32_t b) const {
    const auto& pts = map_.points();
    if (key_equal(pts[a].first, pts[b].first)) return edge_lists_intersect(v_keys_[a], v_keys_[b]);
    if (key_equal(pts[a].second, pts[b].second)) return edge_lists_intersect(h_keys_[a], h_keys_[b]);
    return false;
  }

  std::vector<BBox> run() {
    std::vector<BBox> cells;
    const auto& pts = map_.points();
    std::vector<std::uint32_t> below, right;
    for (std::uint32_t p = 0; p < pts.size(); ++p) {
      candidates(p, v_keys_[p], on_v_, true, below);
      candidates(p, h_keys_[p], on_h_, false, right);
      if (auto cell = close_cell(p, below, right)) cells.push_back(*cell);
    }
    return cells;
  }

 private:
  // Points further along the same edges (down for vertical, right for
  // horizontal), sorted by that coordinate, duplicates removed.
  void candidates(std::uint32_t p, const KeyList& keys, const EdgePoints& on, bool vertical,
                  std::vector<std::uint32_t>& out) const {
    const auto& pts = map_.points();
    auto coord = [&](std::uint32_t q) { return vertical ? pts[q].second : pts[q].first; };
    const std::uint64_t mine = total_key(coord(p));
    out.clear();
    for (const BBoxKey& k : keys) {
      const auto run = on.run(k);
      auto lo = std::lower_bound(run.first, run.last, mine, [&](const auto& e, std::uint64_t key) {
        return total_key(coord(EdgePoints::point_of(e))) < key;
      });
      if (lo == run.last || total_key(coord(EdgePoints::point_of(*lo))) != mine) continue;
      for (auto it = lo + 1; it != run.last; ++it) out.push_back(EdgePoints::point_of(*it));
    }
    std::stable_sort(out.begin(), out.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return total_key(coord(a)) < total_key(coord(b)); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

  std::optional<BBox> close_cell(std::uint32_t p, const std::vector<std::uint32_t>& below,
                                 const std::vector<std::uint32_t>& right) const {
    const auto& pts = map_.points();
    for (std::uint32_t b : below) {
      if (!edge_connects(p, b)) continue;
      for (std::uint32_t r : right) {
        if (!edge_connects(p, r)) continue;
        const std::size_t br = map_.index_of({pts[r].first, pts[b].second});
        if (br == map_.size()) continue;
        const auto c = static_cast<std::uint32_t>(br);
        if (edge_connects(c, r) && edge_connects(c, b)) {
          return BBox{pts[p].first, pts[p].second, pts[r].first, pts[b].second};
        }
      }
    }
    return std::nullopt;
  }

  const IntersectionMap& map_;
  std::vector<KeyList> v_keys_, h_keys_;
  EdgePoints on_v_, on_h_;
};

}  // namespace

BBoxKey bbox_key(const EdgeObj& e) noexcept {
  return BBoxKey{{std::bit_cast<std::uint64_t>(e.x0), std::bit_cast<std::uint64_t>(e.top),
                  std::bit_cast<std::uint64_t>(e.x1), std::bit_cast<std::uint64_t>(e.bottom)}};
}

std::vector<BBox> intersections_to_cells(const IntersectionMap& intersections, const EdgeStore& store) {
  if (intersections.empty()) return {};
  CellFinder finder(intersections, store);
  return finder.run();
}

std::vector<Table> cells_to_tables(std::vector<BBox> cells) {
  std::vector<Table> tables;
  if (cells.empty()) return tables;
  // Corner map: every cell's four corners, grouped by exact point; within a
  // corner the cells keep the order they were entered in.
  struct Corner {
    std::uint64_t xk, yk;
    std::uint32_t seq;
    std::uint32_t cell;
  };
  std::vector<Corner> corners;
  corners.reserve(cells.size() * 4);
  std::uint32_t seq = 0;
  for (std::uint32_t i = 0; i < cells.size(); ++i) {
    const BBox& c = cells[i];
    for (const auto& [x, y] : {Point{c.x0, c.top}, Point{c.x0, c.bottom}, Point{c.x1, c.top}, Point{c.x1, c.bottom}}) {
      corners.push_back({total_key(x), total_key(y), seq++, i});
    }
  }
  std::vector<std::uint32_t> order(corners.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::tie(corners[a].xk, corners[a].yk, corners[a].seq) <
           std::tie(corners[b].xk, corners[b].yk, corners[b].seq);
  });
  // corner_of[4 * cell + k]: the corner group of the cell's k-th corner.
  std::vector<std::uint32_t> group_start, corner_of(corners.size());
  std::vector<std::uint32_t> members;  // cells, grouped by corner
  members.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Corner& c = corners[order[k]];
    if (k == 0 || c.xk != corners[order[k - 1]].xk || c.yk != corners[order[k - 1]].yk) {
      group_start.push_back(static_cast<std::uint32_t>(members.size()));
    }
    corner_of[c.seq] = static_cast<std::uint32_t>(group_start.size() - 1);
    members.push_back(c.cell);
  }
  group_start.push_back(static_cast<std::uint32_t>(members.size()));

  std::vector<char> visited(cells.size(), 0);
  std::vector<std::vector<std::uint32_t>> groups;
  std::deque<std::uint32_t> queue;
  for (std::uint32_t start = 0; start < cells.size(); ++start) {
    if (visited[start]) continue;
    visited[start] = 1;
    queue.push_back(start);
    auto& group = groups.emplace_back();
    while (!queue.empty()) {
      const std::uint32_t cell = queue.front();
      queue.pop_front();
      group.push_back(cell);
      for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t g = corner_of[4 * cell + k];
        for (std::uint32_t m = group_start[g]; m < group_start[g + 1]; ++m) {
          const std::uint32_t other = members[m];
          if (!visited[other]) {
            visited[other] = 1;
            queue.push_back(other);
          }
        }
      }
    }
  }
  // Order by the smallest (top, x0) pair of each group.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> key(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    auto best = std::pair(std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max());
    for (std::uint32_t c : groups[g]) best = std::min(best, std::pair(total_key(cells[c].top), total_key(cells[c].x0)));
    key[g] = best;
  }
  std::vector<std::size_t> gorder(groups.size());
  std::iota(gorder.begin(), gorder.end(), std::size_t{0});
  std::stable_sort(gorder.begin(), gorder.end(), [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  for (std::size_t g : gorder) {
    if (groups[g].size() < 2) continue;
    Table& t = tables.emplace_back();
    t.cells.reserve(groups[g].size());
    for (std::uint32_t c : groups[g]) t.cells.push_back(cells[c]);
  }
  return tables;
}

}  // namespace vantrel::table
