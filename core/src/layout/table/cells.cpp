#include "layout/table/cells.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>

#include "layout/table/float_key.h"

namespace vantrel::table {

namespace {

// Edges are identified by their boxes (bit patterns): identical boxes are
// one edge. Each edge gets a dense id in the order of its key.
std::vector<std::uint32_t> canonical_ids(const std::vector<EdgeObj>& edges, std::uint32_t& count) {
  std::vector<BBoxKey> keys(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) keys[i] = bbox_key(edges[i]);
  std::vector<std::uint32_t> order(edges.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  std::vector<std::uint32_t> id(edges.size());
  count = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && keys[order[k]] != keys[order[k - 1]]) ++count;
    id[order[k]] = count;
  }
  if (!order.empty()) ++count;
  return id;
}

// Lists of small integers, all in one array (list i is [start[i], start[i+1])).
struct Lists {
  std::vector<std::uint32_t> start{0};
  std::vector<std::uint32_t> items;
  std::span<const std::uint32_t> operator[](std::size_t i) const {
    return std::span(items).subspan(start[i], start[i + 1] - start[i]);
  }
};

bool sorted_lists_intersect(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  auto i = a.begin(), j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return true;
    if (*i < *j) ++i;
    else ++j;
  }
  return false;
}

// The points further along a point's edges (down its vertical edges, or
// right along its horizontal ones), in ascending order of that coordinate
// without repeats: a merge over the edges' sorted point lists, taken one at
// a time, since the nearest candidates usually close a cell.
class Candidates {
 public:
  Candidates(const std::vector<Point>& pts, bool vertical) : pts_(pts), vertical_(vertical) {}

  void reset(std::uint32_t p, std::span<const std::uint32_t> edges, const Lists& on_edge) {
    runs_.clear();
    last_ = kNone;
    const std::uint64_t mine = key(p);
    for (std::uint32_t e : edges) {
      const auto run = on_edge[e];
      auto it = std::lower_bound(run.begin(), run.end(), mine,
                                 [&](std::uint32_t q, std::uint64_t k) { return key(q) < k; });
      if (it == run.end() || key(*it) != mine) continue;
      if (it + 1 != run.end()) runs_.push_back({it + 1, run.end()});
    }
  }

  // The next candidate, or kNone.
  std::uint32_t next() {
    for (;;) {
      Run* best = nullptr;
      for (Run& r : runs_) {
        if (r.cur != r.end && (!best || key(*r.cur) < key(*best->cur))) best = &r;
      }
      if (!best) return kNone;
      const std::uint32_t q = *best->cur++;
      if (last_ != kNone && key(q) == key(last_)) continue;  // the same point again
      last_ = q;
      return q;
    }
  }

  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

 private:
  std::uint64_t key(std::uint32_t q) const { return total_key(vertical_ ? pts_[q].second : pts_[q].first); }
  struct Run {
    std::span<const std::uint32_t>::iterator cur, end;
  };
  const std::vector<Point>& pts_;
  bool vertical_;
  std::vector<Run> runs_;
  std::uint32_t last_ = kNone;
};

class CellFinder {
 public:
  CellFinder(const IntersectionMap& map, const EdgeStore& store) : map_(map) {
    std::uint32_t nv = 0, nh = 0;
    const auto cv = canonical_ids(store.v, nv);
    const auto ch = canonical_ids(store.h, nh);
    const std::size_t n = map.size();
    std::vector<std::uint32_t> tmp;
    for (std::uint32_t p = 0; p < n; ++p) {
      const IntersectionIdx idx = map.at(p);
      append_sorted_unique(idx.v, cv, tmp, v_of_);
      append_sorted_unique(idx.h, ch, tmp, h_of_);
    }
    // Points are in (x, y) order and all points of a vertical edge share its
    // x, so entering them in index order sorts each edge's list by y; the
    // same holds for horizontal edges and x.
    on_v_ = invert(v_of_, nv);
    on_h_ = invert(h_of_, nh);
  }

  bool edge_connects(std::uint32_t a, std::uint32_t b) const {
    const auto& pts = map_.points();
    if (key_equal(pts[a].first, pts[b].first)) return sorted_lists_intersect(v_of_[a], v_of_[b]);
    if (key_equal(pts[a].second, pts[b].second)) return sorted_lists_intersect(h_of_[a], h_of_[b]);
    return false;
  }

  std::vector<BBox> run() {
    std::vector<BBox> cells;
    const auto& pts = map_.points();
    Candidates below(pts, true), right(pts, false);
    for (std::uint32_t p = 0; p < pts.size(); ++p) {
      below.reset(p, v_of_[p], on_v_);
      for (std::uint32_t b = below.next(); b != Candidates::kNone; b = below.next()) {
        if (!edge_connects(p, b)) continue;
        std::optional<BBox> cell;
        right.reset(p, h_of_[p], on_h_);
        for (std::uint32_t r = right.next(); r != Candidates::kNone; r = right.next()) {
          if (!edge_connects(p, r)) continue;
          const std::size_t br = map_.index_of({pts[r].first, pts[b].second});
          if (br == map_.size()) continue;
          const auto c = static_cast<std::uint32_t>(br);
          if (edge_connects(c, r) && edge_connects(c, b)) {
            cell = BBox{pts[p].first, pts[p].second, pts[r].first, pts[b].second};
            break;
          }
        }
        if (cell) {
          cells.push_back(*cell);
          break;
        }
      }
    }
    return cells;
  }

 private:
  static void append_sorted_unique(std::span<const std::uint32_t> ids, const std::vector<std::uint32_t>& canon,
                                   std::vector<std::uint32_t>& tmp, Lists& out) {
    tmp.clear();
    for (std::uint32_t i : ids) tmp.push_back(canon[i]);
    std::sort(tmp.begin(), tmp.end());
    tmp.erase(std::unique(tmp.begin(), tmp.end()), tmp.end());
    out.items.insert(out.items.end(), tmp.begin(), tmp.end());
    out.start.push_back(static_cast<std::uint32_t>(out.items.size()));
  }

  // Edge -> its points, from point -> its edges.
  static Lists invert(const Lists& of_point, std::uint32_t edges) {
    Lists out;
    out.start.assign(edges + 1, 0);
    for (std::uint32_t e : of_point.items) ++out.start[e + 1];
    for (std::uint32_t e = 0; e < edges; ++e) out.start[e + 1] += out.start[e];
    out.items.resize(of_point.items.size());
    std::vector<std::uint32_t> fill(out.start.begin(), out.start.end() - 1);
    for (std::uint32_t p = 0; p + 1 < of_point.start.size(); ++p) {
      for (std::uint32_t e : of_point[p]) out.items[fill[e]++] = p;
    }
    return out;
  }

  const IntersectionMap& map_;
  Lists v_of_, h_of_;  // per point: its edges (dense ids, ascending)
  Lists on_v_, on_h_;  // per edge: its points, ascending along the edge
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
