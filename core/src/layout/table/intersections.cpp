/*
 * Finds every crossing of a vertical and a horizontal edge within the given tolerances and groups
 * the crossings by point. make_store filters and sorts the edges. edges_to_intersections turns
 * each vertical edge into an add and a remove event and each horizontal edge into a query, sorts
 * the events by y and replays them through Sweep, which keeps the active vertical edges in x
 * buckets of four-lane blocks. Each query scans only the buckets its widened x range covers.
 * build_map regroups the hits into an IntersectionMap ordered by x, then y.
 */
#include "layout/table/intersections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "error/input_limits.h"
#include "layout/table/float_key.h"
#include "utils/saturate.h"

namespace vantrel::table {

namespace {

// Marks a Position whose edge is in no bucket, never added or already removed; remove() returns on
// it, so a second remove of one edge does nothing.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

bool is_finite_edge(const EdgeObj& e) {
  return std::isfinite(e.x0) && std::isfinite(e.x1) && std::isfinite(e.top) && std::isfinite(e.bottom);
}

// Edges with a non-finite coordinate or with neither orientation are dropped here, so every id in
// events, hits and the map indexes these filtered, sorted vectors, not the caller's input.
EdgeStore make_store(const std::vector<EdgeObj>& edges) {
  EdgeStore s;
  for (const EdgeObj& e : edges) {
    if (!is_finite_edge(e)) continue;
    if (e.orientation == Orientation::Vertical) s.v.push_back(e);
    else if (e.orientation == Orientation::Horizontal) s.h.push_back(e);
  }
  std::stable_sort(s.v.begin(), s.v.end(), [](const EdgeObj& a, const EdgeObj& b) {
    return std::pair(total_key(a.x0), total_key(a.top)) < std::pair(total_key(b.x0), total_key(b.top));
  });
  std::stable_sort(s.h.begin(), s.h.end(), [](const EdgeObj& a, const EdgeObj& b) {
    return std::pair(total_key(a.top), total_key(a.x0)) < std::pair(total_key(b.top), total_key(b.x0));
  });
  return s;
}

// The values order events at one y: adds, then queries, then removes, so a vertical edge whose
// widened end lies exactly at a horizontal edge's top is still active when that edge is queried.
enum class EventKind : std::uint8_t { AddV = 0, QueryH = 1, RemoveV = 2 };

struct Event {
  double y;
  EventKind kind;
  std::uint32_t idx;
};

// Parallel arrays so one block's four lanes are tested together; bit k of mask marks lane k as
// occupied, and lanes with a clear bit hold stale data.
struct AoSoABlock {
  double tops[4];
  double bottoms[4];
  double x0s[4];
  std::uint32_t ids[4];
  std::uint8_t mask;
};

struct ActiveSlot {
  std::uint32_t block;
  std::uint8_t lane;
};

struct Position {
  std::uint32_t bucket = kNone;
  std::uint32_t block = 0;
  std::uint8_t lane = 0;
};

struct ActiveBucket {
  std::vector<AoSoABlock> blocks;
  std::vector<ActiveSlot> free;  // empty lanes of non-empty blocks, used last in first out
  std::vector<std::uint32_t> active_blocks;
  std::size_t len = 0;

  // Returns the (block, lane) the edge went to.
  ActiveSlot insert(const EdgeObj& e, std::uint32_t id) {
    ActiveSlot slot;
    if (!free.empty()) {
      slot = free.back();
      free.pop_back();
      AoSoABlock& b = blocks[slot.block];
      if (b.mask == 0) active_blocks.push_back(slot.block);
      b.tops[slot.lane] = e.top;
      b.bottoms[slot.lane] = e.bottom;
      b.x0s[slot.lane] = e.x0;
      b.ids[slot.lane] = id;
      b.mask = static_cast<std::uint8_t>(b.mask | (1u << slot.lane));
    } else {
      AoSoABlock b{};
      b.tops[0] = e.top;
      b.bottoms[0] = e.bottom;
      b.x0s[0] = e.x0;
      b.ids[0] = id;
      b.mask = 1;
      slot = {static_cast<std::uint32_t>(blocks.size()), 0};
      blocks.push_back(b);
      active_blocks.push_back(slot.block);
      // Pushed as 3, 2, 1 so later inserts, taking from the back, fill lanes 1, 2, 3 in order.
      for (std::uint8_t lane = 3; lane >= 1; --lane) free.push_back({slot.block, lane});
    }
    ++len;
    return slot;
  }
};

// Four-lane hit mask of one block against a widened horizontal edge.
inline unsigned match_v_edges_simd4(const AoSoABlock& b, double left, double right, double y_hi,
                                    double y_lo) {
  unsigned hits = 0;
  for (unsigned k = 0; k < 4; ++k) {
    // Bitwise & evaluates all four tests without short-circuiting: x0 within [left, right] and the
    // edge overlapping [y_lo, y_hi]; the final & mask drops unoccupied lanes.
    const bool hit = (left <= b.x0s[k]) & (b.x0s[k] <= right) & (b.tops[k] <= y_hi) & (b.bottoms[k] >= y_lo);
    hits |= static_cast<unsigned>(hit) << k;
  }
  return hits & b.mask;
}

struct BucketParams {
  double origin = 0.0;
  double width = 1.0;
  std::uint32_t count = 0;

  // The index never decreases as x grows, which lets query scan one contiguous bucket range.
  // Values at or below origin and non-finite quotients go to bucket 0; count must be at least 1.
  // Example: origin 7, width 6, x 50 gives floor(43 / 6) = 7.
  std::uint32_t index(double x) const noexcept {
    if (x <= origin) return 0;
    const double q = std::floor((x - origin) / width);
    if (!std::isfinite(q)) return 0;
    return std::min(utils::saturating_cast<std::uint32_t>(q), count - 1);
  }
};

// Bucket layout over the vertical edges; nullopt when no bucket width fits.
std::optional<BucketParams> bucket_params_for_edges(const std::vector<EdgeObj>& v, double x_tolerance) {
  if (v.empty()) return std::nullopt;
  double lo = v.front().x0, hi = v.front().x0;
  for (const EdgeObj& e : v) {
    lo = std::fmin(lo, e.x0);
    hi = std::fmax(hi, e.x0);
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) return std::nullopt;
  BucketParams p;
  // Example: x0 values 10 and 50 with tolerance 3 give origin 7, span 46, width 6 and wanted
  // floor(46 / 6) + 1 = 8 buckets if the cap allows, the last holding x = 50.
  p.origin = lo - x_tolerance;
  const double span = std::fmax(hi - p.origin + x_tolerance, 0.0);
  const double n = static_cast<double>(v.size());
  p.width = x_tolerance > 0 ? std::fmax(2.0 * x_tolerance, 1e-6) : std::fmax(span / n, 1.0);
  if (!std::isfinite(p.width)) return std::nullopt;
  // Coordinates far apart would ask for very many buckets; wider buckets give
  // the same result (the index only has to grow with x), so cap the count.
  const std::uint64_t cap = std::clamp<std::uint64_t>(4 * static_cast<std::uint64_t>(v.size()),
                                                      limits::kMinTableSweepBuckets,
                                                      limits::kMaxTableSweepBuckets);
  const double wanted = std::floor(span / p.width) + 1.0;
  if (wanted > static_cast<double>(cap)) {
    p.count = static_cast<std::uint32_t>(cap);
    // The wider bucket keeps the span covered by cap buckets; index clamps anything beyond to the
    // last one.
    p.width = std::fmax(p.width, span / static_cast<double>(cap - 1));
  } else {
    p.count = utils::saturating_cast<std::uint32_t>(wanted);
  }
  if (p.count == 0) p.count = 1;
  return p;
}

struct Hit {
  VEdgeId v;
  HEdgeId h;
};

// Groups the hits by point (x ascending, then y), each point's pairs
// ascending by (v, h). The stores are sorted by (x0, top) and (top, x0), so
// the vertical edges of one x are consecutive ids, and h ids grow with top:
// a counting pass by vertical edge and small sorts per x replace one big sort.
IntersectionMap build_map(const std::vector<Hit>& hits, const EdgeStore& store) {
  IntersectionMap map;
  if (hits.empty()) return map;
  const std::size_t nv = store.v.size();
  // Counting sort of hits by vertical id: after the prefix sums, edge v's hits occupy
  // by_v[start[v], start[v + 1]).
  std::vector<std::uint32_t> start(nv + 1, 0);
  for (const Hit& h : hits) ++start[h.v + 1];
  for (std::size_t i = 0; i < nv; ++i) start[i + 1] += start[i];
  std::vector<HEdgeId> by_v(hits.size());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (const Hit& h : hits) by_v[fill[h.v]++] = h.h;
  }
  // Rank of each horizontal edge's top among the distinct tops.
  std::vector<std::uint32_t> yrank(store.h.size());
  for (std::size_t j = 0; j < store.h.size(); ++j) {
    // store.h is sorted by top, so equal tops are adjacent and the rank rises by one at each new
    // value; -0 and +0 share a rank.
    yrank[j] = j == 0 ? 0 : yrank[j - 1] + (total_key(store.h[j].top) != total_key(store.h[j - 1].top));
  }
  struct Entry {
    std::uint64_t key;  // y rank, then vertical id
    HEdgeId h;
  };
  std::vector<Entry> group;
  for (std::size_t lo = 0; lo < nv;) {
    std::size_t hi = lo + 1;
    const std::uint64_t xk = total_key(store.v[lo].x0);
    while (hi < nv && total_key(store.v[hi].x0) == xk) ++hi;
    group.clear();
    for (std::size_t v = lo; v < hi; ++v) {
      for (std::uint32_t k = start[v]; k < start[v + 1]; ++k) {
        // Rank in the high 32 bits and vertical id in the low 32 bits, so one integer comparison
        // orders by rank, then id.
        group.push_back({(std::uint64_t{yrank[by_v[k]]} << 32) | v, by_v[k]});
      }
    }
    std::sort(group.begin(), group.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.h < b.h; });
    for (std::size_t k = 0; k < group.size(); ++k) {
      // A new point starts when the rank changes. Example: hits (v3, h5), (v4, h2), (v3, h2) with
      // ranks 1 for h2 and 2 for h5 give point (x, top of h2) with pairs (3, 2), (4, 2), then
      // point (x, top of h5) with (3, 5).
      if (k == 0 || (group[k].key >> 32) != (group[k - 1].key >> 32)) {
        map.add_point({store.v[lo].x0, store.h[group[k].h].top});
      }
      map.add_pair(static_cast<VEdgeId>(group[k].key & 0xFFFFFFFFu), group[k].h);
    }
    lo = hi;
  }
  return map;
}

class Sweep {
 public:
  Sweep(const EdgeStore& s, const BucketParams& p, double xt, double yt)
      : store_(s), params_(p), x_tol_(xt), y_tol_(yt), buckets_(p.count), pos_(s.v.size()) {}

  void add(std::uint32_t i) {
    const std::uint32_t b = params_.index(store_.v[i].x0);
    const ActiveSlot slot = buckets_[b].insert(store_.v[i], i);
    pos_[i] = {b, slot.block, slot.lane};
  }

  void remove(std::uint32_t i) {
    const Position rec = pos_[i];
    // Clearing the record first makes a repeated remove return at the next check.
    pos_[i] = Position{};
    if (rec.bucket == kNone) return;
    ActiveBucket& bk = buckets_[rec.bucket];
    AoSoABlock& blk = bk.blocks[rec.block];
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << rec.lane);
    if (blk.mask & bit) {
      blk.mask = static_cast<std::uint8_t>(blk.mask & ~bit);
      if (bk.len > 0) --bk.len;
    }
    // A block still holding edges keeps its index; the lane goes on the free list for insert to
    // reuse.
    if (blk.mask != 0) {
      bk.free.push_back({rec.block, rec.lane});
      return;
    }
    // The block emptied: forget its free lanes, drop it from the active list
    // and move the last block into its place.
    std::erase_if(bk.free, [&](const ActiveSlot& s) { return s.block == rec.block; });
    auto it = std::find(bk.active_blocks.begin(), bk.active_blocks.end(), rec.block);
    if (it != bk.active_blocks.end()) {
      *it = bk.active_blocks.back();
      bk.active_blocks.pop_back();
    }
    // Swap-remove keeps blocks dense: the last block is copied into the hole and every reference
    // to its old index (active list, free lanes, pos_ of its occupied lanes) is rewritten before
    // the tail is popped.
    const std::uint32_t last = static_cast<std::uint32_t>(bk.blocks.size() - 1);
    if (rec.block != last) {
      bk.blocks[rec.block] = bk.blocks[last];
      for (auto& a : bk.active_blocks) {
        if (a == last) a = rec.block;
      }
      for (auto& s : bk.free) {
        if (s.block == last) s.block = rec.block;
      }
      const AoSoABlock& moved = bk.blocks[rec.block];
      for (std::uint8_t lane = 0; lane < 4; ++lane) {
        if (moved.mask & (1u << lane)) pos_[moved.ids[lane]].block = rec.block;
      }
    }
    bk.blocks.pop_back();
  }

  // False once the hits reached the cap (the sweep then stops).
  bool query(std::uint32_t j, std::vector<Hit>& hits) const {
    const EdgeObj& e = store_.h[j];
    const double left = e.x0 - x_tol_, right = e.x1 + x_tol_;
    const double y_hi = e.top + y_tol_, y_lo = e.top - y_tol_;
    std::uint32_t b0 = params_.index(left), b1 = params_.index(right);
    // A right bound that overflows to infinity maps to bucket 0; swapping keeps the scanned range
    // in order.
    if (b0 > b1) std::swap(b0, b1);
    for (std::uint32_t b = b0; b <= b1; ++b) {
      const ActiveBucket& bk = buckets_[b];
      for (std::uint32_t bi : bk.active_blocks) {
        const AoSoABlock& blk = bk.blocks[bi];
        unsigned m = match_v_edges_simd4(blk, left, right, y_hi, y_lo);
        for (unsigned k = 0; m != 0; ++k, m >>= 1) {
          if (m & 1u) {
            if (hits.size() >= limits::kMaxTableIntersectionPairs) return false;
            hits.push_back({blk.ids[k], j});
          }
        }
      }
    }
    return true;
  }

 private:
  const EdgeStore& store_;
  BucketParams params_;
  double x_tol_, y_tol_;
  std::vector<ActiveBucket> buckets_;
  std::vector<Position> pos_;
};

}  // namespace

std::size_t IntersectionMap::index_of(const Point& p) const noexcept {
  const auto key = std::pair(total_key(p.first), total_key(p.second));
  auto it = std::lower_bound(points_.begin(), points_.end(), key, [](const Point& a, const auto& k) {
    return std::pair(total_key(a.first), total_key(a.second)) < k;
  });
  if (it == points_.end() || std::pair(total_key(it->first), total_key(it->second)) != key) return size();
  return static_cast<std::size_t>(it - points_.begin());
}

// The new point's range starts empty where the previous point's pairs end; add_pair then extends
// start_.back().
void IntersectionMap::add_point(const Point& p) {
  points_.push_back(p);
  start_.push_back(start_.back());
}

IntersectionResult edges_to_intersections(const std::vector<EdgeObj>& edges, double x_tolerance,
                                          double y_tolerance) {
  IntersectionResult r;
  r.store = make_store(edges);
  const EdgeStore& s = r.store;
  if (s.v.empty() || s.h.empty()) return r;
  // A NaN tolerance fails every bound, an infinite x tolerance leaves no
  // usable bucket width: no crossings either way.
  if (!std::isfinite(x_tolerance) || std::isnan(y_tolerance)) return r;
  const auto params = bucket_params_for_edges(s.v, x_tolerance);
  if (!params) return r;

  std::vector<Event> events;
  events.reserve(2 * s.v.size() + s.h.size());
  for (std::uint32_t i = 0; i < s.v.size(); ++i) {
    // A vertical edge is active from y_tolerance above its top to y_tolerance below its bottom, so
    // at a horizontal edge's top exactly those with a widened span covering it are active.
    events.push_back({s.v[i].top - y_tolerance, EventKind::AddV, i});
    events.push_back({s.v[i].bottom + y_tolerance, EventKind::RemoveV, i});
  }
  for (std::uint32_t j = 0; j < s.h.size(); ++j) events.push_back({s.h[j].top, EventKind::QueryH, j});
  auto edge_of = [&](const Event& e) -> const EdgeObj& {
    return e.kind == EventKind::QueryH ? s.h[e.idx] : s.v[e.idx];
  };
  // Ties at one y fall to kind, then the edge's (x0, top), then the index, so event order, and
  // with it hit order, is fully determined.
  std::stable_sort(events.begin(), events.end(), [&](const Event& a, const Event& b) {
    const auto ya = total_key(a.y), yb = total_key(b.y);
    if (ya != yb) return ya < yb;
    if (a.kind != b.kind) return a.kind < b.kind;
    const EdgeObj& ea = edge_of(a);
    const EdgeObj& eb = edge_of(b);
    return std::tuple(total_key(ea.x0), total_key(ea.top), a.idx) <
           std::tuple(total_key(eb.x0), total_key(eb.top), b.idx);
  });

  Sweep sweep(s, *params, x_tolerance, y_tolerance);
  std::vector<Hit> hits;
  for (const Event& ev : events) {
    if (ev.kind == EventKind::AddV) {
      sweep.add(ev.idx);
    } else if (ev.kind == EventKind::RemoveV) {
      sweep.remove(ev.idx);
    } else if (!sweep.query(ev.idx, hits)) {
      break;  // the crossings found so far, from the top of the page down
    }
  }
  r.intersections = build_map(hits, s);
  return r;
}

}  // namespace vantrel::table
