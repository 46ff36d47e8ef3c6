/*
 * Builds and maintains the two bounding-volume trees and the priority queue of the closest-pair
 * search. Trees are made by recursive halving of the elements along the longer side of each node's
 * box. The dynamic tree then takes new elements by descending toward the least area growth,
 * splitting an overfull leaf in place and refreshing the stats of every node up to the root.
 * NodeStats summarise a subtree so that a node pair can carry a lower-bound key.
 * expand_frontier_best turns one frontier entry into finer node pairs, or at two leaves into a
 * batch of concrete pairs, and pushes them into BestHeap, whose four-way heaps and batches are
 * implemented here.
 */
#include "layout/analysis/spatial.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>
#include <utility>

#include "utils/matrix.h"

namespace vantrel::layout {

namespace {

using utils::max_num;
using utils::min_num;

// The two smallest of four ids (the all-bits-set id stands for "none").
std::pair<std::uint64_t, std::uint64_t> two_smallest(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                                     std::uint64_t d) noexcept {
  std::array<std::uint64_t, 4> v{a, b, c, d};
  // kNoId, the largest value, sorts last, so "none" only comes out when fewer than two real ids
  // are given.
  std::sort(v.begin(), v.end());
  return {v[0], v[1]};
}

NodeStats stats_of(std::span<const std::uint32_t> elems, std::span<const BBox> boxes,
                   std::span<const std::uint64_t> ids) noexcept {
  // Requires a non-empty range: elems[0] is read unchecked.
  NodeStats st = NodeStats::from_bbox_and_id(boxes[elems[0]], ids[elems[0]]);
  for (std::size_t k = 1; k < elems.size(); ++k)
    st = NodeStats::merge(st, NodeStats::from_bbox_and_id(boxes[elems[k]], ids[elems[k]]));
  return st;
}

// Stable order by the box centre along the longer side of `around`.
void sort_by_centre(std::vector<std::uint32_t>& elems, const BBox& around, std::span<const BBox> boxes) {
  // On a square box the tie goes to x.
  const bool along_x = (around[2] - around[0]) >= (around[3] - around[1]);
  const int lo = along_x ? 0 : 1;
  const int hi = along_x ? 2 : 3;
  std::vector<std::pair<std::int64_t, std::uint32_t>> keyed;
  keyed.reserve(elems.size());
  // The total-order key gives every centre, NaN included, a fixed place, and the stable sort keeps
  // input order on equal keys, so the split is deterministic.
  for (std::uint32_t e : elems) keyed.emplace_back(f64_total_key((boxes[e][lo] + boxes[e][hi]) * 0.5), e);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t k = 0; k < elems.size(); ++k) elems[k] = keyed[k].second;
}

// Depth is about log2(n / 8): both halves of a split get at least 4 elements.
std::uint32_t build_range(std::vector<SpatialNode>& nodes, std::vector<std::uint32_t> elems,
                          std::span<const BBox> boxes, std::span<const std::uint64_t> ids) {
  const NodeStats st = stats_of(elems, boxes, ids);
  // The node goes in before its children, giving pre-order; its index is kept rather than a
  // reference because the recursive push_backs may reallocate `nodes`.
  const std::uint32_t me = static_cast<std::uint32_t>(nodes.size());
  nodes.push_back(SpatialNode{st, elems.size(), {}, kNoNode, kNoNode});
  // A range of at most kSpatialLeafSize elements stays a leaf.
  if (elems.size() <= kSpatialLeafSize) {
    nodes[me].element_indices = std::move(elems);
    return me;
  }
  sort_by_centre(elems, st.bbox, boxes);
  // The left half gets the floor: 9 elements split 4 and 5, 17 split 8 and 9.
  const std::size_t half = elems.size() / 2;
  std::vector<std::uint32_t> right(elems.begin() + static_cast<std::ptrdiff_t>(half), elems.end());
  elems.resize(half);
  const std::uint32_t l = build_range(nodes, std::move(elems), boxes, ids);
  const std::uint32_t r = build_range(nodes, std::move(right), boxes, ids);
  nodes[me].left_child = l;
  nodes[me].right_child = r;
  // Equals the size set above; recomputed so that count always comes from the children.
  nodes[me].count = nodes[l].count + nodes[r].count;
  return me;
}

inline void push_pair(BestHeap& heap, std::int64_t dist, std::uint64_t id1, std::uint64_t id2, std::uint32_t e1,
               std::uint32_t e2) {
  heap.batch_add(BestEntry::make_pair(dist, id1, id2, e1, e2));
}

// The pairs of two leaves (or of one leaf with itself), added to the open
// batch.
void expand_leaves(FrontierBestParams& p, const FrontierEntry& e, const SpatialNode& A, const SpatialNode& B,
                   bool group) {
  if (group) {
    const std::uint32_t g = e.mode.group_idx;
    // The group's pairs exist only if its element lies under node_a; a done group yields nothing.
    if (!p.dynamic_tree.contains_elem(e.node_a, g) || p.done[g]) return;
    for (std::uint32_t b : B.element_indices) {
      // The group never pairs with itself, even when it also sits in leaf B.
      if (b == g || p.done[b]) continue;
      push_pair(p.best_heap, dist_key_from_geom(p.bboxes[g], p.areas[g], p.bboxes[b], p.areas[b]), e.mode.group_id,
                p.py_ids[b], g, b);
    }
    return;
  }
  // A leaf with itself: j starts after i, so each unordered pair is made once and no element pairs
  // with itself.
  if (e.node_a == e.node_b) {
    const auto& el = A.element_indices;
    for (std::size_t i = 0; i < el.size(); ++i) {
      const std::uint32_t ei = el[i];
      if (p.done[ei]) continue;
      for (std::size_t j = i + 1; j < el.size(); ++j) {
        const std::uint32_t ej = el[j];
        if (p.done[ej]) continue;
        push_pair(p.best_heap, dist_key_from_geom(p.bboxes[ei], p.areas[ei], p.bboxes[ej], p.areas[ej]),
                  p.py_ids[ei], p.py_ids[ej], ei, ej);
      }
    }
    return;
  }
  for (std::uint32_t a : A.element_indices) {
    if (p.done[a]) continue;
    for (std::uint32_t b : B.element_indices) {
      if (p.done[b]) continue;
      const std::int64_t d = dist_key_from_geom(p.bboxes[a], p.areas[a], p.bboxes[b], p.areas[b]);
      // The smaller id goes first, so a pair gets the same key whichever of its nodes is A.
      if (p.py_ids[a] < p.py_ids[b])
        push_pair(p.best_heap, d, p.py_ids[a], p.py_ids[b], a, b);
      else
        push_pair(p.best_heap, d, p.py_ids[b], p.py_ids[a], b, a);
    }
  }
}

}  // namespace

// Negative for an inverted box, NaN if any coordinate is.
double bbox_area(const BBox& b) noexcept { return (b[2] - b[0]) * (b[3] - b[1]); }

double bbox_expand_area(const BBox& a, const BBox& b) noexcept { return bbox_area(bbox_union(a, b)) - bbox_area(a); }

NodeStats NodeStats::from_bbox_and_id(const BBox& b, std::uint64_t id) noexcept {
  const double w = b[2] - b[0];
  const double h = b[3] - b[1];
  // A single element: its own width, height and area, and no second id.
  return NodeStats{b, w, h, h * w, id, kNoId};
}

NodeStats NodeStats::merge(const NodeStats& a, const NodeStats& b) noexcept {
  // The two smallest ids of the union are among the two smallest of each side.
  const auto [m1, m2] = two_smallest(a.min_py_id, a.second_min_py_id, b.min_py_id, b.second_min_py_id);
  // min_w, min_h and max_area bound every element below, which is what calc_dist_lower_bound
  // needs.
  return NodeStats{bbox_union(a.bbox, b.bbox), min_num(a.min_w, b.min_w), min_num(a.min_h, b.min_h),
                   max_num(a.max_area, b.max_area), m1, m2};
}

std::uint32_t SpatialNode::build(std::vector<SpatialNode>& nodes, std::span<const BBox> boxes,
                                 std::span<const std::uint64_t> ids) {
  std::vector<std::uint32_t> all(boxes.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
  return build_range(nodes, std::move(all), boxes, ids);
}

DynamicSpatialTree DynamicSpatialTree::build(std::span<const BBox> boxes, std::span<const std::uint64_t> ids) {
  DynamicSpatialTree t;
  if (boxes.empty()) return t;
  t.root = SpatialNode::build(t.nodes, boxes, ids);
  // Parents and leaves are found by one pass over the finished nodes, as build_range does not
  // record them.
  t.parents.assign(t.nodes.size(), kNoNode);
  t.elem_leaf.assign(boxes.size(), kNoNode);
  for (std::uint32_t k = 0; k < t.nodes.size(); ++k) {
    const SpatialNode& n = t.nodes[k];
    if (n.is_leaf()) {
      for (std::uint32_t e : n.element_indices) t.elem_leaf[e] = k;
    } else {
      t.parents[n.left_child] = k;
      t.parents[n.right_child] = k;
    }
  }
  return t;
}

std::uint32_t DynamicSpatialTree::choose_leaf(const BBox& box) const noexcept {
  // Requires a non-empty tree; insert checks for that first.
  std::uint32_t cur = root;
  while (!nodes[cur].is_leaf()) {
    const SpatialNode& n = nodes[cur];
    // The child whose box would grow least by taking `box` is followed; ties go left.
    const double le = bbox_expand_area(nodes[n.left_child].stats.bbox, box);
    const double re = bbox_expand_area(nodes[n.right_child].stats.bbox, box);
    cur = (le <= re) ? n.left_child : n.right_child;  // NaN goes right
  }
  return cur;
}

void DynamicSpatialTree::split_leaf(std::uint32_t leaf, std::span<const BBox> boxes,
                                    std::span<const std::uint64_t> ids) {
  std::vector<std::uint32_t> elems = std::move(nodes[leaf].element_indices);
  // The leaf becomes internal but keeps its index, so its parent link and the root stay valid.
  nodes[leaf].element_indices.clear();
  sort_by_centre(elems, nodes[leaf].stats.bbox, boxes);
  const std::size_t half = elems.size() / 2;
  std::vector<std::uint32_t> right(elems.begin() + static_cast<std::ptrdiff_t>(half), elems.end());
  elems.resize(half);
  auto make_leaf = [&](std::vector<std::uint32_t> members) {
    const std::uint32_t k = static_cast<std::uint32_t>(nodes.size());
    // Stats are taken before `members` is moved into the node.
    const NodeStats st = stats_of(members, boxes, ids);
    for (std::uint32_t e : members) elem_leaf[e] = k;
    const std::size_t count = members.size();
    nodes.push_back(SpatialNode{st, count, std::move(members), kNoNode, kNoNode});
    // parents grows with nodes, so both stay indexed alike.
    parents.push_back(leaf);
    return k;
  };
  const std::uint32_t l = make_leaf(std::move(elems));
  const std::uint32_t r = make_leaf(std::move(right));
  // Taken only now: the two push_backs above may have moved `nodes`.
  SpatialNode& old = nodes[leaf];
  old.left_child = l;
  old.right_child = r;
  old.stats = NodeStats::merge(nodes[l].stats, nodes[r].stats);
  old.count = nodes[l].count + nodes[r].count;
}

void DynamicSpatialTree::update_ancestors(std::uint32_t node) noexcept {
  // Iterative: a tree that only ever grows at one place can get deep.
  while (node != kNoNode) {
    SpatialNode& n = nodes[node];
    // Requires both children: only internal nodes are ever passed here.
    n.stats = NodeStats::merge(nodes[n.left_child].stats, nodes[n.right_child].stats);
    n.count = nodes[n.left_child].count + nodes[n.right_child].count;
    node = parents[node];
  }
}

std::uint32_t DynamicSpatialTree::insert(std::uint32_t elem, const BBox& box, std::uint64_t id,
                                         std::span<const BBox> boxes, std::span<const std::uint64_t> ids) {
  // Elements may arrive beyond the initial count (new groups), so the map grows, with kNoNode in
  // the gap.
  if (elem_leaf.size() <= elem) elem_leaf.resize(std::size_t{elem} + 1, kNoNode);
  // The first element of an empty tree becomes a one-element root leaf, which has no ancestors to
  // refresh.
  if (root == kNoNode) {
    root = static_cast<std::uint32_t>(nodes.size());
    nodes.push_back(SpatialNode{NodeStats::from_bbox_and_id(box, id), 1, {elem}, kNoNode, kNoNode});
    parents.push_back(kNoNode);
    elem_leaf[elem] = root;
    return root;
  }
  std::uint32_t leaf = choose_leaf(box);
  {
    SpatialNode& n = nodes[leaf];
    n.element_indices.push_back(elem);
    n.count = n.element_indices.size();
    // Merged right away, so the leaf already covers `box` before any split or refresh.
    n.stats = NodeStats::merge(n.stats, NodeStats::from_bbox_and_id(box, id));
  }
  elem_leaf[elem] = leaf;
  // A leaf over kSpatialLeafSize is split: with 9 elements the new leaves hold 4 and 5.
  if (nodes[leaf].element_indices.size() > kSpatialLeafSize) {
    split_leaf(leaf, boxes, ids);  // sets elem_leaf of every moved element
    // The element now sits in one of the two new leaves, whose parent is the old leaf.
    leaf = elem_leaf[elem];
  }
  // The leaf itself is already up to date, so the refresh starts at its parent.
  update_ancestors(parents[leaf]);
  return leaf;
}

bool DynamicSpatialTree::contains_elem(std::uint32_t node, std::uint32_t elem) const noexcept {
  // An unknown element, or one mapped to kNoNode, is under no node.
  if (elem >= elem_leaf.size()) return false;
  // Costs one step per level: the element's leaf and its ancestors are checked against `node`.
  for (std::uint32_t cur = elem_leaf[elem]; cur != kNoNode; cur = parents[cur])
    if (cur == node) return true;
  return false;
}

FrontierEntry FrontierEntry::new_initial(const std::vector<SpatialNode>& nodes, std::uint32_t a, std::uint32_t b,
                                         TreeKind tree) noexcept {
  const NodeStats& sa = nodes[a].stats;
  const NodeStats& sb = nodes[b].stats;
  FrontierEntry e;
  e.lb_dist = f64_total_key(calc_dist_lower_bound(sa, sb));
  // A node with itself: its two smallest ids form the lowest pair it can hold.
  if (a == b) {
    e.lb_id1 = sa.min_py_id;
    e.lb_id2 = sa.second_min_py_id;
  } else {
    // Across two nodes, every pair's smaller id is at least the smaller minimum, and its other id
    // at least the other minimum, so on equal distance keys the entry never comes after a pair it
    // covers.
    e.lb_id1 = std::min(sa.min_py_id, sb.min_py_id);
    e.lb_id2 = std::max(sa.min_py_id, sb.min_py_id);
  }
  e.node_a = a;
  e.node_b = b;
  e.mode = PairMode{};
  e.tree = tree;
  return e;
}

FrontierEntry FrontierEntry::new_group_other(const std::vector<SpatialNode>& nodes, std::uint32_t a,
                                             std::uint32_t b, std::uint64_t group_id,
                                             std::uint32_t group_idx) noexcept {
  FrontierEntry e;
  e.lb_dist = f64_total_key(calc_dist_lower_bound(nodes[a].stats, nodes[b].stats));
  // The group is always id1 of its pairs; id2 is bounded by the smallest id under b.
  e.lb_id1 = group_id;
  e.lb_id2 = nodes[b].stats.min_py_id;
  e.node_a = a;
  e.node_b = b;
  e.mode = PairMode{PairMode::Kind::GroupOther, group_id, group_idx};
  e.tree = TreeKind::Dynamic;
  return e;
}

BestEntry::BestEntry(const FrontierEntry& f) noexcept
    : key_hi(dist_word(f.lb_dist)), key_lo(pack_ids(f.lb_id1, f.lb_id2)), a(f.node_a), b(f.node_b),
      group_idx(f.mode.group_idx),
      tag(static_cast<std::uint8_t>((f.mode.kind == PairMode::Kind::GroupOther ? kGroupOther : 0) |
                                    (f.tree == TreeKind::Dynamic ? kDynamic : 0))) {}

BestEntry::BestEntry(const GroupHeapEntry& p) noexcept
    : key_hi(dist_word(p.dist)), key_lo(pack_ids(p.id1, p.id2) | 1u), a(p.elem1_idx), b(p.elem2_idx),
      tag(static_cast<std::uint8_t>(kPair | (p.skip_isany ? kSkip : 0))) {}

FrontierEntry BestEntry::frontier() const noexcept {
  FrontierEntry f;
  f.lb_dist = dist();
  f.lb_id1 = id1();
  f.lb_id2 = id2();
  f.node_a = a;
  f.node_b = b;
  // A GroupOther entry keeps the group id as id1, so it is recovered from there.
  if (tag & kGroupOther) f.mode = PairMode{PairMode::Kind::GroupOther, id1(), group_idx};
  f.tree = (tag & kDynamic) ? TreeKind::Dynamic : TreeKind::Initial;
  return f;
}

GroupHeapEntry BestEntry::pair() const noexcept { return GroupHeapEntry{(tag & kSkip) != 0, dist(), id1(), id2(), a, b}; }

namespace {

// Places `e` at the hole `i` or above it, moving down the parents it goes
// before: the four-way heap's climb, shared by push and replace.
inline void climb_from(std::vector<BestEntry>& v, std::size_t i, const BestEntry& e) noexcept {
  while (i > 0) {
    // Children of node i sit at 4i+1 to 4i+4: positions 1 to 4 climb to 0, 5 to 8 climb to 1.
    const std::size_t parent = (i - 1) / 4;
    // On an equal key the climb stops, leaving `e` below its equal parent.
    if (!best_key_before(e, v[parent])) break;
    v[i] = v[parent];
    i = parent;
  }
  v[i] = e;
}

}  // namespace

void BestHeap::push_into(std::vector<BestEntry>& v, const BestEntry& e) {
  const std::size_t i = v.size();
  v.push_back(e);
  climb_from(v, i, e);
}

// The hole at the root goes down along the smallest children to the
// bottom, and the entry to place, which mostly belongs near the bottom,
// climbs back from there: about one comparison fewer per level than testing
// it against the children on the way down.
void BestHeap::replace_top(std::vector<BestEntry>& v, const BestEntry& e) {
  const std::size_t n = v.size();
  std::size_t i = 0;
  for (;;) {
    const std::size_t first = 4 * i + 1;
    // With four children present, three comparisons pick the smallest.
    if (first + 4 <= n) {
      const std::size_t m01 = best_key_before(v[first + 1], v[first]) ? first + 1 : first;
      const std::size_t m23 = best_key_before(v[first + 3], v[first + 2]) ? first + 3 : first + 2;
      const std::size_t best = best_key_before(v[m23], v[m01]) ? m23 : m01;
      v[i] = v[best];
      i = best;
      continue;
    }
    // No children: the hole has reached the bottom.
    if (first >= n) break;
    std::size_t best = first;
    // A last, partial group of children: with n = 7, node 1 has only children 5 and 6 to compare.
    for (std::size_t c = first + 1; c < n; ++c)
      if (best_key_before(v[c], v[best])) best = c;
    v[i] = v[best];
    i = best;
    // A partial group is the last one, so no child of it has children.
    break;
  }
  climb_from(v, i, e);
}

void BestHeap::pop_from(std::vector<BestEntry>& v) {
  // Copied before pop_back; the last entry then fills the root's place.
  const BestEntry last = v.back();
  v.pop_back();
  if (!v.empty()) replace_top(v, last);
}

const BestEntry* BestHeap::advance(std::uint32_t batch) noexcept {
  Batch& b = batches_[batch];
  while (b.next < b.end) {
    const BestEntry& e = batch_items_[b.next++];
    // Pairs naming a done element are skipped here, without ever entering a heap.
    if (done_ && ((*done_)[e.a] || (*done_)[e.b])) continue;
    // Points into batch_items_; callers copy it before anything is added there.
    return &e;
  }
  return nullptr;
}

void BestHeap::pop() {
  // Deferred pairs come out only once the main heap is empty.
  if (main_.empty()) return pop_from(skip_);
  const BestEntry& t = main_.front();
  if (t.tag & kBatched)
    if (const BestEntry* next = advance(t.group_idx)) return replace_top(main_, *next);
  pop_from(main_);
}

void BestHeap::close_batch() {
  const std::size_t count = batch_items_.size() - batch_start_;
  // pushed_ counts every pair of the batch, including ones that are later skipped.
  pushed_ += count;
  if (count == 0) return;
  // A single pair is pushed as a plain entry and removed from the batch storage.
  if (count == 1) {
    const BestEntry e = batch_items_.back();
    batch_items_.pop_back();
    push_into(main_, e);
    return;
  }
  const auto first = batch_items_.begin() + static_cast<std::ptrdiff_t>(batch_start_);
  std::sort(first, batch_items_.end(), best_key_before);
  const auto id = static_cast<std::uint32_t>(batches_.size());
  for (auto it = first; it != batch_items_.end(); ++it) {
    // group_idx, unused in a pair, now names the batch, which advance uses.
    it->tag |= kBatched;
    it->group_idx = id;
  }
  // Only the head enters the heap, so the batch starts from the second item; all batch pairs are
  // non-skip and go to main_.
  batches_.push_back(Batch{static_cast<std::uint32_t>(batch_start_ + 1), static_cast<std::uint32_t>(batch_items_.size())});
  push_into(main_, *first);
}

void BestHeap::heapify(std::vector<BestEntry>& v) {
  const std::size_t n = v.size();
  if (n < 2) return;
  // Starts from the last node with a child: n = 6 gives 1, n = 5 gives 0.
  for (std::size_t k = (n - 2) / 4 + 1; k-- > 0;) {
    const BestEntry e = v[k];
    std::size_t i = k;
    for (;;) {
      const std::size_t first = 4 * i + 1;
      if (first >= n) break;
      std::size_t best = first;
      const std::size_t end = std::min(first + 4, n);
      for (std::size_t c = first + 1; c < end; ++c)
        if (best_key_before(v[c], v[best])) best = c;
      // The sift down stops as soon as no child comes strictly before the entry.
      if (!best_key_before(v[best], e)) break;
      v[i] = v[best];
      i = best;
    }
    v[i] = e;
  }
}

void expand_frontier_best(FrontierBestParams& p, const FrontierEntry& e) {
  const std::vector<SpatialNode>& nodes = e.tree == TreeKind::Initial ? p.initial_nodes : p.dynamic_tree.nodes;
  const SpatialNode& A = nodes[e.node_a];
  const SpatialNode& B = nodes[e.node_b];
  const bool group = e.mode.kind == PairMode::Kind::GroupOther;

  enum class Split { A, B, Leaves } what;
  // The larger internal node is split, A on equal counts; B is split only when A is a leaf.
  if (!A.is_leaf())
    what = A.count >= B.count ? Split::A : Split::B;
  else if (!B.is_leaf())
    what = Split::B;
  else
    what = Split::Leaves;

  if (what != Split::Leaves) {
    const SpatialNode& S = what == Split::A ? A : B;
    // A node with only one child yields no finer entries.
    if (S.left_child == kNoNode || S.right_child == kNoNode) return;
    if (group) {
      const std::uint32_t g = e.mode.group_idx;
      if (what == Split::A) {
        // The group's element lies under just one child of A, so only that child is followed.
        const std::uint32_t child = p.dynamic_tree.contains_elem(A.left_child, g) ? A.left_child : A.right_child;
        p.best_heap.push(FrontierEntry::new_group_other(nodes, child, e.node_b, e.mode.group_id, g));
      } else {
        p.best_heap.push(FrontierEntry::new_group_other(nodes, e.node_a, B.left_child, e.mode.group_id, g));
        p.best_heap.push(FrontierEntry::new_group_other(nodes, e.node_a, B.right_child, e.mode.group_id, g));
      }
      return;
    }
    const std::uint32_t L = S.left_child;
    const std::uint32_t R = S.right_child;
    if (e.node_a == e.node_b) {
      // A child with fewer than two elements holds no pair with itself.
      if (nodes[L].count >= 2) p.best_heap.push(FrontierEntry::new_initial(nodes, L, L, e.tree));
      if (nodes[R].count >= 2) p.best_heap.push(FrontierEntry::new_initial(nodes, R, R, e.tree));
      // Pairs across the two halves go in one entry.
      p.best_heap.push(FrontierEntry::new_initial(nodes, L, R, e.tree));
    } else {
      // The unsplit side is paired with each child of the split one.
      const std::uint32_t other = what == Split::A ? e.node_b : e.node_a;
      p.best_heap.push(FrontierEntry::new_initial(nodes, L, other, e.tree));
      p.best_heap.push(FrontierEntry::new_initial(nodes, R, other, e.tree));
    }
    return;
  }

  // Room for 8 × 9 = 72 pairs, above the 64 of two full leaves, 28 of one leaf with itself and 8
  // of a group.
  p.best_heap.open_batch(kSpatialLeafSize * (kSpatialLeafSize + 1));
  expand_leaves(p, e, A, B, group);
  p.best_heap.close_batch();
}

}  // namespace vantrel::layout
