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
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "utils/matrix.h"

namespace vantrel::layout {

using BBox = std::array<double, 4>;  // x0, y0, x1, y1

// Bits of x, with bits 0-62 flipped when the sign is set: signed order of the
// keys is the IEEE 754 total order of the doubles (-0 before +0).
inline std::int64_t f64_total_key(double x) noexcept {
  auto bits = std::bit_cast<std::int64_t>(x);
  if (bits < 0) bits ^= std::int64_t{0x7FFFFFFFFFFFFFFF};
  return bits;
}

// Union by NaN-passing min and max.
inline BBox bbox_union(const BBox& a, const BBox& b) noexcept {
  using utils::max_num;
  using utils::min_num;
  return {min_num(a[0], b[0]), min_num(a[1], b[1]), max_num(a[2], b[2]), max_num(a[3], b[3])};
}
double bbox_area(const BBox& b) noexcept;
// Area of the union minus the first box's own area.
double bbox_expand_area(const BBox& a, const BBox& b) noexcept;
// Key of (union area - area_a - area_b), the first subtraction fused.
// Inline: it runs once for every pair the search makes.
[[gnu::always_inline]] inline std::int64_t dist_key_from_geom(const BBox& a, double area_a, const BBox& b,
                                                              double area_b) noexcept {
  using utils::max_num;
  using utils::min_num;
  const double w = max_num(a[2], b[2]) - min_num(a[0], b[0]);
  const double h = max_num(a[3], b[3]) - min_num(a[1], b[1]);
  return f64_total_key(std::fma(w, h, -area_a) - area_b);
}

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
// other under b. Inline: every queue entry over nodes needs one.
[[gnu::always_inline]] inline double calc_dist_lower_bound(const NodeStats& a, const NodeStats& b) noexcept {
  using utils::max_num;
  using utils::min_num;
  const double gap_x = max_num(max_num(a.bbox[0], b.bbox[0]) - min_num(a.bbox[2], b.bbox[2]), 0.0);
  const double gap_y = max_num(max_num(a.bbox[1], b.bbox[1]) - min_num(a.bbox[3], b.bbox[3]), 0.0);
  const double p = (gap_x + max_num(a.min_w, b.min_w)) * (gap_y + max_num(a.min_h, b.min_h));
  return max_num((p - a.max_area) - b.max_area, -min_num(a.max_area, b.max_area));
}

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
// its whole ordering key, skip flag apart, in two words that compare as one
// 128-bit number: the queue holds many thousands of them on large pages and
// comparing children while sifting is most of the grouping's time. The high
// word is the distance key with its sign bit flipped (unsigned order is then
// the signed order); the low word holds id1 in its upper half, id2 in the 31
// bits below and the pair flag in bit 0, so that on equal ids a frontier
// comes first. Ids are element numbers below 2 n (the grouping never runs on
// 2^30 boxes); kNoId, which only a bound over an empty node carries, is kept
// as the largest value of its field, still after every real id.
struct BestEntry {
  std::uint64_t key_hi = std::uint64_t{1} << 63;  // dist, or lb_dist, sign flipped
  std::uint64_t key_lo = 0;                       // id1 << 32 | id2 << 1 | pair
  std::uint32_t a = 0;                            // elem1_idx, or node_a
  std::uint32_t b = 0;                            // elem2_idx, or node_b
  std::uint32_t group_idx = 0;
  std::uint8_t tag = 0;

  static constexpr std::uint8_t kPair = 1, kSkip = 2, kGroupOther = 4, kDynamic = 8;

  BestEntry() = default;
  BestEntry(const FrontierEntry& f) noexcept;    // NOLINT: implicit on purpose
  BestEntry(const GroupHeapEntry& p) noexcept;   // NOLINT
  // A pair of elements e1 and e2 with ids id1 and id2, not deferred.
  static BestEntry make_pair(std::int64_t dist, std::uint64_t id1, std::uint64_t id2, std::uint32_t e1,
                             std::uint32_t e2) noexcept {
    BestEntry e;
    e.key_hi = dist_word(dist);
    e.key_lo = pack_ids(id1, id2) | 1u;
    e.a = e1;
    e.b = e2;
    e.tag = kPair;
    return e;
  }
  bool is_frontier() const noexcept { return !(tag & kPair); }
  bool is_skip() const noexcept { return (tag & kSkip) != 0; }
  std::int64_t dist() const noexcept { return static_cast<std::int64_t>(key_hi ^ (std::uint64_t{1} << 63)); }
  std::uint64_t id1() const noexcept { return key_lo >> 32 == 0xFFFFFFFFu ? kNoId : key_lo >> 32; }
  std::uint64_t id2() const noexcept {
    const std::uint64_t v = (key_lo & 0xFFFFFFFFu) >> 1;
    return v == 0x7FFFFFFFu ? kNoId : v;
  }
  FrontierEntry frontier() const noexcept;
  GroupHeapEntry pair() const noexcept;

  static std::uint64_t dist_word(std::int64_t d) noexcept {
    return static_cast<std::uint64_t>(d) ^ (std::uint64_t{1} << 63);
  }
  static std::uint64_t pack_ids(std::uint64_t id1, std::uint64_t id2) noexcept {
    return (std::min<std::uint64_t>(id1, 0xFFFFFFFFu) << 32) | (std::min<std::uint64_t>(id2, 0x7FFFFFFFu) << 1);
  }
};

// The grouping declines inputs whose element numbers would not fit the key.
inline constexpr std::size_t kMaxBestQueueBoxes = std::size_t{1} << 30;

// Order of two entries of the same skip class: distance key, id1, id2, then
// a frontier before a pair.
inline bool best_key_before(const BestEntry& x, const BestEntry& y) noexcept {
  __extension__ using u128 = unsigned __int128;
  return ((u128{x.key_hi} << 64) | x.key_lo) < ((u128{y.key_hi} << 64) | y.key_lo);
}

// Strict queue order: the skip flag (false first; a frontier counts as
// false), the distance key, id1, id2, then a frontier before a pair.
inline bool best_entry_before(const BestEntry& x, const BestEntry& y) noexcept {
  const unsigned sx = x.tag & BestEntry::kSkip, sy = y.tag & BestEntry::kSkip;
  if (sx != sy) return sx < sy;
  return best_key_before(x, y);
}

// The queue: two 4-ary min-heaps, one for deferred pairs and one for the
// rest, since every deferred pair waits behind every other entry anyway;
// each heap then compares one 128-bit key. A 4-ary heap moves through about
// half the levels of a binary one on the large queues of big pages and keeps
// a node's children in one or two cache lines. Entries that tie completely
// are equal, so which one of them comes out first is of no consequence.
//
// The pairs of one leaf expansion (up to 64) go in as a batch: sorted once
// and kept aside, with only the smallest in the heap. When it leaves, the
// next pair of its batch whose elements are both still live takes its place
// at the top. Most pairs lose an element before their turn; in a batch they
// are passed over without ever touching the heap, and the heap stays about
// as small as the number of batches.
class BestHeap {
 public:
  bool empty() const noexcept { return main_.empty() && skip_.empty(); }
  std::size_t size() const noexcept { return main_.size() + skip_.size(); }
  // Entries pushed so far, a batch counting all its pairs.
  std::size_t pushed() const noexcept { return pushed_; }
  const BestEntry& top() const noexcept { return main_.empty() ? skip_.front() : main_.front(); }
  void push(const BestEntry& e) {
    ++pushed_;
    push_into(e.is_skip() ? skip_ : main_, e);
  }
  void pop();
  // Pairs added between open_batch and close_batch form one batch; room for
  // `most` of them is made up front, so adding is a plain store.
  void open_batch(std::size_t most) {
    batch_start_ = batch_items_.size();
    if (batch_items_.capacity() - batch_start_ < most) batch_items_.reserve(2 * (batch_start_ + most));
  }
  [[gnu::always_inline]] void batch_add(const BestEntry& e) { batch_items_.push_back(e); }
  void close_batch();
  // Per-element done flags (indexed by element, may grow): pairs of a batch
  // that name a done element are passed over. None: every pair comes out.
  void watch_done(const std::vector<std::uint8_t>* done) noexcept { done_ = done; }
  // Drops every entry `dead` is true for and restores heap order (a batch's
  // dead head is replaced by its next live pair): entries that can only be
  // discarded when they come up cost nothing more then.
  template <class Pred>
  void remove_if(Pred dead) {
    for (std::vector<BestEntry>* h : {&main_, &skip_}) {
      std::size_t k = 0;
      for (std::size_t i = 0; i < h->size(); ++i) {
        const BestEntry e = (*h)[i];
        if (!dead(e)) {
          (*h)[k++] = e;
        } else if (e.tag & kBatched) {
          if (const BestEntry* next = advance(e.group_idx)) (*h)[k++] = *next;
        }
      }
      h->resize(k);
      heapify(*h);
    }
  }
  void clear() noexcept {
    main_.clear();
    skip_.clear();
    batch_items_.clear();
    batches_.clear();
    pushed_ = 0;
  }

 private:
  static constexpr std::uint8_t kBatched = 16;
  struct Batch {
    std::uint32_t next;
    std::uint32_t end;
  };

  static void push_into(std::vector<BestEntry>& v, const BestEntry& e);
  static void pop_from(std::vector<BestEntry>& v);
  static void replace_top(std::vector<BestEntry>& v, const BestEntry& e);
  static void heapify(std::vector<BestEntry>& v);
  // The batch's next pair still to come out (live when done flags are
  // watched), or none.
  const BestEntry* advance(std::uint32_t batch) noexcept;

  std::vector<BestEntry> main_;
  std::vector<BestEntry> skip_;
  std::vector<BestEntry> batch_items_;
  std::vector<Batch> batches_;
  std::size_t batch_start_ = 0;
  std::size_t pushed_ = 0;
  const std::vector<std::uint8_t>* done_ = nullptr;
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
