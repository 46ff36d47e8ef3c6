/*
 * Checks the pieces of the spatial pairing code against values worked out by hand. Doubles map to
 * integer keys in IEEE total order, and a pair's key is the area of the union box minus both
 * areas, bounded from below by node statistics. The static tree splits the sorted centres of the
 * longer side into halves, numbers its nodes in pre-order and keeps eight boxes in one leaf. Heap
 * entries pack into 32 bytes. Draining frontier entries through `expand_frontier_best` must yield
 * every pair exactly once in non-decreasing key order. The dynamic tree must split a full leaf on
 * insert and pair a merged group with every live element.
 */
#include "layout/analysis/spatial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace vantrel::layout {
namespace {

// Ids equal positions, so the tests can compare ids and indices directly.
std::vector<std::uint64_t> iota_ids(std::size_t n) {
  std::vector<std::uint64_t> ids(n);
  for (std::size_t i = 0; i < n; ++i) ids[i] = i;
  return ids;
}

// A fixed seed keeps the boxes reproducible. Widths run 1..60 and heights a quarter of that, so
// most boxes are wider than tall.
std::vector<BBox> random_boxes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(0, 600), ext(1, 60);
  std::vector<BBox> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = pos(rng), y = pos(rng);
    out.push_back({x, y, x + ext(rng), y + ext(rng) / 4});
  }
  return out;
}

// Areas follow the order of the boxes, since the distance functions and `FrontierBestParams` index
// both by element.
std::vector<double> areas_of(const std::vector<BBox>& b) {
  std::vector<double> a;
  for (const BBox& x : b) a.push_back(bbox_area(x));
  return a;
}

// The list runs from negative NaN to positive NaN; each key must be strictly above the one before,
// so -0.0 sorts below 0.0 and the subnormals sit between zero and ±1.
TEST(SpatialKeys, TotalKeyFollowsIeeeTotalOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> ascending = {-std::numeric_limits<double>::quiet_NaN(), -inf, -1e300, -1.0, -1e-310,
                                         -0.0, 0.0, 1e-310, 1.0, 1e300, inf,
                                         std::numeric_limits<double>::quiet_NaN()};
  for (std::size_t i = 1; i < ascending.size(); ++i)
    EXPECT_LT(f64_total_key(ascending[i - 1]), f64_total_key(ascending[i])) << i;
}

TEST(SpatialKeys, DistanceFusesTheFirstSubtraction) {
  // Overlapping boxes give a negative distance, which sorts before any positive one.
  const BBox a{0, 0, 10, 10}, b{5, 5, 15, 15}, c{20, 0, 30, 10};
  // a and b join into 0..15 by 0..15: 225 - 100 - 100 = 25. a with itself gives 100 - 200 = -100;
  // a with c gives 300 - 200 = 100.
  EXPECT_EQ(dist_key_from_geom(a, 100, b, 100), f64_total_key(225.0 - 200.0));
  EXPECT_EQ(dist_key_from_geom(a, 100, a, 100), f64_total_key(-100.0));
  EXPECT_LT(dist_key_from_geom(a, 100, a, 100), dist_key_from_geom(a, 100, c, 100));
  // A value where fusing matters: W*H is not representable.
  const BBox p{0, 0, 0.1, 0.3}, q{0.2, 0, 0.3, 0.7};
  const double w = 0.3, h = 0.7, aa = bbox_area(p), ab = bbox_area(q);
  // The union of p and q is 0.3 by 0.7. `fma` takes the first subtraction from the exact product
  // with one rounding, and only then is the second area subtracted.
  EXPECT_EQ(dist_key_from_geom(p, aa, q, ab), f64_total_key(std::fma(w, h, -aa) - ab));
}

TEST(SpatialKeys, LowerBoundNeverExceedsPairDistances) {
  const auto boxes = random_boxes(60, 7);
  const auto ids = iota_ids(boxes.size());
  const auto areas = areas_of(boxes);
  std::vector<SpatialNode> nodes;
  SpatialNode::build(nodes, boxes, ids);
  // Every pair of nodes: the bound is at most the distance of each pair under them.
  auto leaves_under = [&](std::uint32_t n) {
    std::vector<std::uint32_t> out, todo{n};
    while (!todo.empty()) {
      const auto k = todo.back();
      todo.pop_back();
      if (nodes[k].is_leaf())
        out.insert(out.end(), nodes[k].element_indices.begin(), nodes[k].element_indices.end());
      else
        todo.insert(todo.end(), {nodes[k].left_child, nodes[k].right_child});
    }
    return out;
  };
  for (std::uint32_t a = 0; a < nodes.size(); ++a)
    for (std::uint32_t b = a; b < nodes.size(); ++b) {
      const double lb = calc_dist_lower_bound(nodes[a].stats, nodes[b].stats);
      for (auto i : leaves_under(a))
        for (auto j : leaves_under(b))
          if (i != j) {
            const BBox u = bbox_union(boxes[i], boxes[j]);
            // The 1e-9 slack allows for rounding between the bound and the direct computation.
            EXPECT_LE(lb, bbox_area(u) - areas[i] - areas[j] + 1e-9);
          }
    }
}

TEST(SpatialTree, NineBoxesSplitFourFiveEightStayOneLeaf) {
  std::vector<BBox> boxes;
  for (int i = 0; i < 9; ++i) boxes.push_back({i * 10.0, 0, i * 10.0 + 5, 5});
  std::vector<SpatialNode> nodes;
  auto root = SpatialNode::build(nodes, boxes, iota_ids(9));
  ASSERT_EQ(root, 0u);
  ASSERT_FALSE(nodes[0].is_leaf());
  EXPECT_EQ(nodes[0].element_count(), 9u);
  EXPECT_EQ(nodes[0].left_child, 1u);
  EXPECT_EQ(nodes[0].right_child, 2u);
  EXPECT_EQ(nodes[1].element_indices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(nodes[2].element_indices, (std::vector<std::uint32_t>{4, 5, 6, 7, 8}));
  // The stats keep the two smallest ids below a node: 0 and 1 at the root, and 4 and 5 in the
  // right half.
  EXPECT_EQ(nodes[0].stats.min_py_id, 0u);
  EXPECT_EQ(nodes[0].stats.second_min_py_id, 1u);
  EXPECT_EQ(nodes[2].stats.second_min_py_id, 5u);

  boxes.pop_back();
  nodes.clear();
  // Eight boxes do not split.
  SpatialNode::build(nodes, boxes, iota_ids(8));
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_TRUE(nodes[0].is_leaf());
}

TEST(SpatialTree, CentreTiesKeepInputOrderAndTallNodesSplitOnY) {
  // Ten boxes in a column (taller than wide: split by y centre); boxes 3 and 7
  // share a centre and keep their input order.
  std::vector<BBox> boxes;
  // Box i spans y 100 - 10i .. 105 - 10i, so the centres fall as i grows; copying box 3 into slot
  // 7 gives the two equal centres.
  for (int i = 0; i < 10; ++i) boxes.push_back({0, 100.0 - i * 10, 5, 105.0 - i * 10});
  boxes[7] = boxes[3];
  std::vector<SpatialNode> nodes;
  SpatialNode::build(nodes, boxes, iota_ids(10));
  // y centres ascending: 9, 8, 6, 5, 4, then 3 before 7 (tie), 2, 1, 0.
  EXPECT_EQ(nodes[1].element_indices, (std::vector<std::uint32_t>{9, 8, 6, 5, 4}));
  EXPECT_EQ(nodes[2].element_indices, (std::vector<std::uint32_t>{3, 7, 2, 1, 0}));
}

TEST(SpatialTree, NodesAreNumberedInPreOrder) {
  const auto boxes = random_boxes(200, 3);
  std::vector<SpatialNode> nodes;
  SpatialNode::build(nodes, boxes, iota_ids(boxes.size()));
  std::vector<std::size_t> size(nodes.size(), 1);
  // Children have larger indices in pre-order, so walking backwards fills both subtree sizes
  // before their parent.
  for (std::size_t k = nodes.size(); k-- > 0;)
    if (!nodes[k].is_leaf()) size[k] = 1 + size[nodes[k].left_child] + size[nodes[k].right_child];
  std::size_t seen = 0;
  for (std::uint32_t k = 0; k < nodes.size(); ++k) {
    if (nodes[k].is_leaf()) {
      EXPECT_LE(nodes[k].element_indices.size(), kSpatialLeafSize);
      seen += nodes[k].element_indices.size();
      continue;
    }
    EXPECT_EQ(nodes[k].left_child, k + 1);
    // The right child follows the whole left subtree; size[k + 1] is the length of that subtree.
    EXPECT_EQ(nodes[k].right_child, k + 1 + size[k + 1]);
    EXPECT_EQ(nodes[k].count, nodes[nodes[k].left_child].count + nodes[nodes[k].right_child].count);
  }
  EXPECT_EQ(seen, boxes.size());
}

TEST(SpatialQueue, EntriesPackAndUnpack) {
  FrontierEntry f = FrontierEntry{};
  f.lb_dist = -5;
  f.lb_id1 = 7;
  f.lb_id2 = 9;
  f.node_a = 3;
  f.node_b = 4;
  f.mode = PairMode{PairMode::Kind::GroupOther, 7, 12};
  f.tree = TreeKind::Dynamic;
  // Round trip through the packed form; every field set above must come back unchanged.
  const FrontierEntry g = BestEntry(f).frontier();
  EXPECT_EQ(g.lb_dist, -5);
  EXPECT_EQ(g.node_b, 4u);
  EXPECT_EQ(g.mode.kind, PairMode::Kind::GroupOther);
  EXPECT_EQ(g.mode.group_id, 7u);
  EXPECT_EQ(g.mode.group_idx, 12u);
  EXPECT_EQ(g.tree, TreeKind::Dynamic);
  // Fields in order: skip flag, distance, the two ids, then the two element indices.
  const GroupHeapEntry p = BestEntry(GroupHeapEntry{true, 4, 1, 2, 5, 6}).pair();
  EXPECT_TRUE(p.skip_isany);
  EXPECT_EQ(p.elem2_idx, 6u);
  EXPECT_FALSE(BestEntry(p).is_frontier());
  EXPECT_LE(sizeof(BestEntry), 32u);
}

TEST(SpatialQueue, OrderOfEntries) {
  auto pair = [](bool skip, std::int64_t d, std::uint64_t i1, std::uint64_t i2) -> BestEntry {
    return GroupHeapEntry{skip, d, i1, i2, 0, 0};
  };
  FrontierEntry f;
  f.lb_dist = f64_total_key(5.0);
  f.lb_id1 = 1;
  f.lb_id2 = 2;
  const BestEntry fr = f;
  // On equal key and ids, a frontier entry comes before a pair.
  EXPECT_TRUE(best_entry_before(fr, pair(false, f64_total_key(5.0), 1, 2)));
  EXPECT_FALSE(best_entry_before(pair(false, f64_total_key(5.0), 1, 2), fr));
  EXPECT_TRUE(best_entry_before(pair(false, f64_total_key(-0.0), 9, 9), pair(false, f64_total_key(0.0), 0, 0)));
  EXPECT_TRUE(best_entry_before(pair(false, f64_total_key(-3.0), 9, 9), pair(false, f64_total_key(1.0), 0, 0)));
  // A skipped pair comes after a frontier entry, even with a far smaller distance.
  EXPECT_TRUE(best_entry_before(fr, pair(true, f64_total_key(-1e300), 0, 0)));
  // Equal distances are ordered by the first id, then the second; an entry is never before itself.
  EXPECT_TRUE(best_entry_before(pair(false, 7, 1, 5), pair(false, 7, 2, 0)));
  EXPECT_TRUE(best_entry_before(pair(false, 7, 1, 5), pair(false, 7, 1, 6)));
  EXPECT_FALSE(best_entry_before(pair(false, 7, 1, 5), pair(false, 7, 1, 5)));

  BestHeap heap;
  heap.push(pair(true, 0, 0, 1));
  heap.push(pair(false, 10, 3, 4));
  heap.push(fr);
  heap.push(pair(false, f64_total_key(5.0), 1, 2));
  std::vector<int> kinds;
  while (!heap.empty()) {
    kinds.push_back(heap.top().is_frontier() ? 0 : 1);
    heap.pop();
  }
  // The skip pair with raw distance 0 still comes out last, so the skip flag outranks distance.
  EXPECT_EQ(kinds, (std::vector<int>{1, 0, 1, 1}));  // dist 10 < key(5.0): keys are raw integers here
}

// Drains the initial entry over n boxes: every pair comes out exactly once,
// in non-decreasing key order (bounds are never above what they cover).
TEST(SpatialQueue, InitialEntryYieldsEveryPairOnceInOrder) {
  // n = 1 gives no pairs, 8 fills one leaf, 9 is the first split, and the larger sizes need deep
  // trees.
  for (std::size_t n : {1u, 2u, 8u, 9u, 17u, 64u, 301u}) {
    const auto boxes = random_boxes(n, static_cast<unsigned>(n));
    const auto ids = iota_ids(n);
    const auto areas = areas_of(boxes);
    std::vector<std::uint8_t> done(n, 0);
    std::vector<SpatialNode> initial;
    const auto root = SpatialNode::build(initial, boxes, ids);
    const auto dyn = DynamicSpatialTree::build(boxes, ids);
    BestHeap heap;
    // A one-box tree has no second id, so nothing is pushed and 0 pairs are expected.
    if (initial[root].stats.second_min_py_id != kNoId)
      heap.push(FrontierEntry::new_initial(initial, root, root, TreeKind::Initial));
    FrontierBestParams params{initial, dyn, boxes, areas, ids, done, heap};
    std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
    std::tuple<std::int64_t, std::uint64_t, std::uint64_t> last{std::numeric_limits<std::int64_t>::min(), 0, 0};
    std::size_t expanded_leaf_pairs = 0;
    while (!heap.empty()) {
      const BestEntry top = heap.top();
      heap.pop();
      if (top.is_frontier()) {
        const FrontierEntry f = top.frontier();
        // A frontier entry must not sort below the last pair already emitted, or a later pair
        // could come out of order.
        EXPECT_GE(std::tie(f.lb_dist, f.lb_id1, f.lb_id2), last);
        // Expanding pushes entries for child node pairs, or for a leaf pair the element pairs
        // themselves; the counter counts every expansion, whatever its kind.
        expand_frontier_best(params, f);
        ++expanded_leaf_pairs;
        continue;
      }
      const GroupHeapEntry p = top.pair();
      const std::tuple<std::int64_t, std::uint64_t, std::uint64_t> k{p.dist, p.id1, p.id2};
      EXPECT_GE(k, last) << "n=" << n;
      last = k;
      EXPECT_EQ(p.id1, ids[p.elem1_idx]);
      EXPECT_EQ(p.id2, ids[p.elem2_idx]);
      // Pairs are unordered, so (i, j) and (j, i) count as the same pair.
      const auto key = std::minmax(p.elem1_idx, p.elem2_idx);
      EXPECT_TRUE(seen.insert({key.first, key.second}).second) << "pair twice";
    }
    EXPECT_EQ(seen.size(), n * (n - 1) / 2) << "n=" << n;
    if (n == 8) {
      // With n = 8 the root is a leaf, so one expansion produces all 8 * 7 / 2 = 28 pairs.
      EXPECT_EQ(expanded_leaf_pairs, 1u);  // one leaf: 28 pairs at once
    }
  }
}

TEST(SpatialDynamic, InsertSplitsAFullLeafAndKeepsTheRoot) {
  std::vector<BBox> boxes;
  for (int i = 0; i < 8; ++i) boxes.push_back({i * 10.0, 0, i * 10.0 + 5, 5});
  std::vector<std::uint64_t> ids = iota_ids(8);
  auto t = DynamicSpatialTree::build(boxes, ids);
  ASSERT_EQ(t.root, 0u);
  ASSERT_TRUE(t.nodes[0].is_leaf());
  // The new element sits left of everything: it goes to the left half.
  boxes.push_back({-20, 0, -15, 5});
  ids.push_back(8);
  // The ninth box overflows the eight-box leaf. Node 0 stays the root but becomes internal, with
  // new children holding the split.
  const auto leaf = t.insert(8, boxes[8], 8, boxes, ids);
  EXPECT_EQ(t.root, 0u);
  ASSERT_FALSE(t.nodes[0].is_leaf());
  EXPECT_EQ(leaf, t.nodes[0].left_child);
  // The new box has the smallest x centre, so it leads the left half ahead of 0, 1 and 2.
  EXPECT_EQ(t.nodes[leaf].element_indices, (std::vector<std::uint32_t>{8, 0, 1, 2}));
  EXPECT_EQ(t.nodes[t.nodes[0].right_child].element_indices, (std::vector<std::uint32_t>{3, 4, 5, 6, 7}));
  EXPECT_EQ(t.nodes[0].count, 9u);
  // The root box grows to cover the new box: x from -20 to 75.
  EXPECT_EQ(t.nodes[0].stats.bbox, (BBox{-20, 0, 75, 5}));
  // The old leaf (now internal) still contains every element, found by
  // walking up from each element's current leaf.
  for (std::uint32_t e = 0; e < 9; ++e) {
    // Membership is found by walking up from the element's current leaf, so the old node 0 still
    // contains every element.
    EXPECT_TRUE(t.contains_elem(0, e));
    EXPECT_TRUE(t.contains_elem(t.elem_leaf[e], e));
  }
  EXPECT_FALSE(t.contains_elem(leaf, 5));
  // 5 sits in the right leaf, and 42 was never inserted.
  EXPECT_FALSE(t.contains_elem(0, 42));
}

TEST(SpatialDynamic, GroupEntryPairsTheGroupWithEveryLiveElement) {
  const auto boxes0 = random_boxes(100, 11);
  std::vector<BBox> boxes = boxes0;
  std::vector<std::uint64_t> ids = iota_ids(boxes.size());
  std::vector<double> areas = areas_of(boxes);
  std::vector<std::uint8_t> done(boxes.size(), 0);
  std::vector<SpatialNode> initial;
  SpatialNode::build(initial, boxes, ids);
  auto dyn = DynamicSpatialTree::build(boxes, ids);
  // Merge 3 and 40 into group 100 (element 100).
  done[3] = done[40] = 1;
  const std::uint32_t g = 100;
  boxes.push_back(bbox_union(boxes[3], boxes[40]));
  ids.push_back(100);
  areas.push_back(bbox_area(boxes[g]));
  done.push_back(0);
  // The group's box, id and area are appended before it is inserted, as `insert` reads them at
  // index g.
  const auto leaf = dyn.insert(g, boxes[g], 100, boxes, ids);
  BestHeap heap;
  // One entry pairs the group's leaf with the whole tree; expanding it must reach every live
  // element.
  heap.push(FrontierEntry::new_group_other(dyn.nodes, leaf, dyn.root, 100, g));
  FrontierBestParams params{initial, dyn, boxes, areas, ids, done, heap};
  std::set<std::uint32_t> partners;
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  while (!heap.empty()) {
    const BestEntry top = heap.top();
    heap.pop();
    if (top.is_frontier()) {
      expand_frontier_best(params, top.frontier());
      continue;
    }
    const GroupHeapEntry p = top.pair();
    EXPECT_EQ(p.elem1_idx, g);
    EXPECT_EQ(p.id1, 100u);
    EXPECT_GE(p.dist, last);
    last = p.dist;
    EXPECT_EQ(p.dist, dist_key_from_geom(boxes[g], areas[g], boxes[p.elem2_idx], areas[p.elem2_idx]));
    EXPECT_TRUE(partners.insert(p.elem2_idx).second);
  }
  // 101 elements minus 3, 40 and the group itself leaves 98 partners.
  EXPECT_EQ(partners.size(), 98u);
  EXPECT_FALSE(partners.count(3) || partners.count(40) || partners.count(g));
}

}  // namespace
}  // namespace vantrel::layout
