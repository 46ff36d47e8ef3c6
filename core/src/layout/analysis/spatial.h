// The best-first search for the closest pair of live text boxes or groups
// used by hierarchical grouping. Two bounding-volume trees summarise the
// elements (an initial one over the boxes, fixed, and a dynamic one that also
// takes the groups as they are made); a priority queue holds concrete pairs
// and unexpanded node pairs ("frontier" entries) whose key is a lower bound
// of every pair under them, so only the pairs near the front are ever made.
// Everything is deterministic: which pair leaves the queue depends only on
// the keys (skip flag, distance key, id1, id2, frontier before pair).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::layout {

using BBox = std::array<double, 4>;  // x0, y0, x1, y1

// Bits of x, with bits 0-62 flipped when the sign is set: signed order of the
// keys is the IEEE 754 total order of the doubles (-0 before +0).
std::int64_t f64_total_key(double x) noexcept;

// Union by NaN-passing min and max.
BBox bbox_union(const BBox& a, const BBox& b) noexcept;
double bbox_area(const BBox& b) noexcept;
// Area of the union minus the first box's own area.
double bbox_expand_area(const BBox& a, const BBox& b) noexcept;
// Key of (union area - area_a - area_b), the first subtraction fused.
std::int64_t dist_key_from_geom(const BBox& a, double area_a, const BBox& b, double area_b) noexcept;

inline constexpr std::uint64_t kNoId = ~std::uint64_t{0};
inline constexpr std::uint32_t kNoNode = ~std::uint32_t{0};
// Elements a leaf holds at most; a leaf pair makes at most 64 pairs.
inline constexpr std::size_t kSpatialLeafSize = 8;

struct NodeStats {
  BBox bbox{};
  double min_w = 0;
  double min_h = 0;
  double max_area = 0;
  std::uint64_t min_py_id = kNoId;
  std::uint64_t second_min_py_id = kNoId;

  static NodeStats from_bbox_and_id(const BBox& b, std::uint64_t id) noexcept;
  static NodeStats merge(const NodeStats& a, const NodeStats& b) noexcept;
};

// Lower bound of the distance of any pair with one element under a and the
// other under b.
double calc_dist_lower_bound(const NodeStats& a, const NodeStats& b) noexcept;

struct SpatialNode {
  NodeStats stats;
  std::size_t count = 0;
  std::vector<std::uint32_t> element_indices;  // leaves only
  std::uint32_t left_child = kNoNode;
  std::uint32_t right_child = kNoNode;

  bool is_leaf() const noexcept { return left_child == kNoNode; }
  std::size_t element_count() const noexcept { return count; }

  // Appends the tree over elements 0 ... n-1 (n >= 1) to `nodes` in pre-order
  // and returns the root's index.
  static std::uint32_t build(std::vector<SpatialNode>& nodes, std::span<const BBox> boxes,
                             std::span<const std::uint64_t> ids);
};

class DynamicSpatialTree {
 public:
  std::vector<SpatialNode> nodes;
  std::vector<std::uint32_t> parents;    // kNoNode for the root
  std::uint32_t root = kNoNode;          // never changes once set
  std::vector<std::uint32_t> elem_leaf;  // kNoNode for an element not (yet) in the tree

  static DynamicSpatialTree build(std::span<const BBox> boxes, std::span<const std::uint64_t> ids);
  // Adds element `elem` (its box and id also found at boxes[elem], ids[elem]
  // once split stats need them); returns the leaf that holds it afterwards.
  std::uint32_t insert(std::uint32_t elem, const BBox& box, std::uint64_t id, std::span<const BBox> boxes,
                       std::span<const std::uint64_t> ids);
  bool contains_elem(std::uint32_t node, std::uint32_t elem) const noexcept;

 private:
  std::uint32_t choose_leaf(const BBox& box) const noexcept;
  void split_leaf(std::uint32_t leaf, std::span<const BBox> boxes, std::span<const std::uint64_t> ids);
  void update_ancestors(std::uint32_t node) noexcept;
};

enum class TreeKind : std::uint8_t { Initial = 0, Dynamic = 1 };

struct PairMode {
  enum class Kind : std::uint8_t { InitialIJ, GroupOther } kind = Kind::InitialIJ;
  std::uint64_t group_id = 0;
  std::uint32_t group_idx = 0;
};

struct FrontierEntry {
  std::int64_t lb_dist = 0;
  std::uint64_t lb_id1 = 0;
  std::uint64_t lb_id2 = 0;
  std::uint32_t node_a = 0;
  std::uint32_t node_b = 0;
  PairMode mode;
  TreeKind tree = TreeKind::Initial;

  // An InitialIJ entry over two nodes of `nodes` (a == b: a node with itself).
  static FrontierEntry new_initial(const std::vector<SpatialNode>& nodes, std::uint32_t a, std::uint32_t b,
                                   TreeKind tree) noexcept;
  // The entry of a new group: its leaf a against node b of the dynamic tree.
  static FrontierEntry new_group_other(const std::vector<SpatialNode>& nodes, std::uint32_t a, std::uint32_t b,
                                       std::uint64_t group_id, std::uint32_t group_idx) noexcept;
};

struct GroupHeapEntry {
  bool skip_isany = false;
  std::int64_t dist = 0;
  std::uint64_t id1 = 0;
  std::uint64_t id2 = 0;
  std::uint32_t elem1_idx = 0;
  std::uint32_t elem2_idx = 0;
};

// One queue entry, a frontier entry or a concrete pair, packed into 32 bytes
// (two to a cache line, a node's four children in two or three lines) with
// its ordering key in plain fields: the queue holds millions of them on
// large pages, and reading the children while sifting is most of the
// grouping's time. Ids are element numbers below 2 n, so both fit in one
// word, id1 above id2, and comparing that word orders by id1 then id2;
// kNoId, which only a bound over an empty node carries, is kept as the
// largest 32-bit value, still after every real id.
struct BestEntry {
  std::int64_t dist = 0;  // dist, or lb_dist
  std::uint64_t ids = 0;  // id1 << 32 | id2 (lb_id1, lb_id2; id1 is the group id of a GroupOther entry)
  std::uint32_t a = 0;    // elem1_idx, or node_a
  std::uint32_t b = 0;    // elem2_idx, or node_b
  std::uint32_t group_idx = 0;
  std::uint8_t tag = 0;

  static constexpr std::uint8_t kPair = 1, kSkip = 2, kGroupOther = 4, kDynamic = 8;

  BestEntry() = default;
  BestEntry(const FrontierEntry& f) noexcept;    // NOLINT: implicit on purpose
  BestEntry(const GroupHeapEntry& p) noexcept;   // NOLINT
  bool is_frontier() const noexcept { return !(tag & kPair); }
  std::uint64_t id1() const noexcept { return unpack_id(ids >> 32); }
  std::uint64_t id2() const noexcept { return unpack_id(ids & 0xFFFFFFFFu); }
  FrontierEntry frontier() const noexcept;
  GroupHeapEntry pair() const noexcept;

  static std::uint64_t pack_ids(std::uint64_t id1, std::uint64_t id2) noexcept {
    return (std::min<std::uint64_t>(id1, 0xFFFFFFFFu) << 32) | std::min<std::uint64_t>(id2, 0xFFFFFFFFu);
  }
  static std::uint64_t unpack_id(std::uint64_t v) noexcept { return v == 0xFFFFFFFFu ? kNoId : v; }
};

// Strict queue order: the skip flag (false first; a frontier counts as
// false), the distance key, id1, id2, then a frontier before a pair.
inline bool best_entry_before(const BestEntry& x, const BestEntry& y) noexcept {
  const unsigned sx = x.tag & BestEntry::kSkip, sy = y.tag & BestEntry::kSkip;
  if (sx != sy) return sx < sy;
  if (x.dist != y.dist) return x.dist < y.dist;
  if (x.ids != y.ids) return x.ids < y.ids;
  return (x.tag & BestEntry::kPair) < (y.tag & BestEntry::kPair);
}

// The queue: a 4-ary min-heap, which on the large queues of big pages moves
// through about half the levels of a binary heap and keeps a node's children
// in one or two cache lines. Entries that tie completely are equal, so which
// one of them comes out first is of no consequence.
class BestHeap {
 public:
  bool empty() const noexcept { return v_.empty(); }
  std::size_t size() const noexcept { return v_.size(); }
  const BestEntry& top() const noexcept { return v_.front(); }
  void push(const BestEntry& e);
  void pop();

 private:
  std::vector<BestEntry> v_;
};

// What an expansion reads (per element: box, area, id, done flag) and where
// it pushes.
struct FrontierBestParams {
  const std::vector<SpatialNode>& initial_nodes;
  const DynamicSpatialTree& dynamic_tree;
  std::span<const BBox> bboxes;
  std::span<const double> areas;
  std::span<const std::uint64_t> py_ids;
  std::span<const std::uint8_t> done;
  BestHeap& best_heap;
};

// Replaces one frontier entry by finer entries or by the concrete pairs of
// two leaves; pushes nothing when the entry covers no live pair.
void expand_frontier_best(FrontierBestParams& params, const FrontierEntry& entry);

}  // namespace vantrel::layout
