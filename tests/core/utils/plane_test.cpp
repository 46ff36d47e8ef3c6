/*
 * Tests Plane, a spatial index over items that expose x0/y0/x1/y1. The first non-empty extend
 * batch goes into a static tree; after that, add and extend feed a dynamic part. Queries give
 * indices into items() using a strict overlap test, with static hits ahead of dynamic ones.
 * Removal only marks an item dead, so indices never change. A randomized test checks every query
 * against a brute-force scan that uses Plane::overlaps.
 */
#include "utils/plane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

using vantrel::utils::Plane;
using Box = std::array<double, 4>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An item as the layout and Python layers make them: a box and an identity.
struct Item {
  Box box;
  int tag = 0;
  double x0() const { return box[0]; }
  double y0() const { return box[1]; }
  double x1() const { return box[2]; }
  double y1() const { return box[3]; }
  // Equality compares only the tag, so remove(Item{{}, 7}) finds an item by its identity whatever
  // its box.
  friend bool operator==(const Item& a, const Item& b) { return a.tag == b.tag; }
};

// Collects the indices from find_with_indices and checks that each item pointer it returns points
// into items() at that same index.
std::vector<std::size_t> indices(const Plane<Item>& p, const Box& q) {
  std::vector<std::size_t> out;
  for (auto& [i, item] : p.find_with_indices(q)) {
    EXPECT_EQ(item, &p.items()[i]);
    out.push_back(i);
  }
  return out;
}

std::vector<std::size_t> sorted(std::vector<std::size_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Plane, StrictOverlap) {
  const struct {
    Box q;
    bool found;
  } cases[] = {
      {{10, 0, 20, 10}, false},   // edge contact
      {{9.5, 0, 20, 10}, true},
      {{5, 5, 5, 5}, true},       // a point strictly inside
      {{10, 10, 20, 20}, false},  // corner contact
      {{-5, -5, 0, 10}, false},
      {{12, 0, -2, 10}, false},   // an inverted query finds nothing that it covers
      {{7, 0, 3, 10}, true},      // but the item reaches past both of its ends
      {{kNaN, 0, 20, 10}, false},
      {{-kInf, -kInf, kInf, kInf}, true},
  };
  // Each case runs on a plane whose one item came from extend and on one where it came from add,
  // so the static and dynamic parts must apply the same overlap test. The test is strict on both
  // axes: the item [0,10] and a query starting at 10 only touch and do not match, while the
  // zero-size query {5,5,5,5} lies inside.
  for (bool via_static : {true, false}) {
    Plane<Item> p;
    if (via_static) {
      p.extend({Item{{0, 0, 10, 10}}});
    } else {
      p.add(Item{{0, 0, 10, 10}});
    }
    EXPECT_EQ(p.has_static_tree(), via_static);
    for (const auto& tc : cases) {
      EXPECT_EQ(p.find(tc.q).size(), tc.found ? 1u : 0u) << via_static << " " << tc.q[0] << "," << tc.q[2];
      EXPECT_EQ(p.any_with_indices(tc.q, [](std::size_t, const Item&) { return true; }), tc.found);
    }
  }
}

TEST(Plane, InvertedQueryMatchesOnlyItemsSpanningIt) {
  // The test is not symmetric: an item reaching past both ends of an
  // inverted query still has x1 > qx0 and x0 < qx1.
  Plane<Item> p;
  p.extend({Item{{0, 0, 10, 10}, 0}, Item{{4.5, 0, 5.5, 10}, 1}});
  // Query x runs from 6 to 4. Item 0 has 10 > 6 and 0 < 4, so it matches. Item 1 has 5.5 > 6
  // false, so it does not, even though it lies between the two ends.
  EXPECT_EQ(indices(p, {6, 0, 4, 10}), (std::vector<std::size_t>{0}));
}

TEST(Plane, StaticThenDynamic) {
  Plane<Item> p(Box{0, 0, 1, 1}, 50);
  // An empty first batch builds no static tree, so the next non-empty extend still builds one.
  p.extend({});
  EXPECT_FALSE(p.has_static_tree());
  p.extend({Item{{0, 0, 1, 1}, 0}, Item{{2, 0, 3, 1}, 1}, Item{{4, 0, 5, 1}, 2}});
  EXPECT_TRUE(p.has_static_tree());
  EXPECT_EQ(p.static_count(), 3u);
  EXPECT_EQ(p.dynamic_count(), 0u);
  // Once a static tree exists, both add and later extend batches go to the dynamic part.
  p.add(Item{{0, 0, 5, 1}, 3});
  p.extend({Item{{1, 0, 2, 1}, 4}});
  EXPECT_EQ(p.dynamic_count(), 2u);
  const auto all = indices(p, {-1, -1, 9, 9});
  ASSERT_EQ(all.size(), 5u);
  // The first three hits come from the static part and the last two from the dynamic part, in any
  // order within each group.
  EXPECT_EQ(sorted({all[0], all[1], all[2]}), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(sorted({all[3], all[4]}), (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(p.find({-1, -1, 9, 9}).size(), 5u);
}

// When add comes first no static tree is ever built, so the later extend batch also goes to the
// dynamic part.
TEST(Plane, FilledByAddHasNoStaticTree) {
  Plane<Item> p;
  p.add(Item{{0, 0, 1, 1}, 0});
  p.extend({Item{{0, 0, 1, 1}, 1}, Item{{0, 0, 1, 1}, 2}});
  EXPECT_FALSE(p.has_static_tree());
  EXPECT_EQ(p.dynamic_count(), 3u);
  EXPECT_EQ(p.find({0, 0, 1, 1}).size(), 3u);
}

TEST(Plane, RemoveMarksDead) {
  Plane<Item> p;
  p.extend({Item{{0, 0, 1, 1}, 7}, Item{{0, 0, 1, 1}, 8}});
  p.add(Item{{0, 0, 1, 1}, 7});
  p.add(Item{{0, 0, 1, 1}, 9});
  EXPECT_TRUE(p.remove(Item{{}, 7}));  // first live copy: the static one
  EXPECT_FALSE(p.is_alive(0));
  EXPECT_TRUE(p.is_alive(2));
  // alive_count covers both parts: four items less the one removed gives 3.
  EXPECT_EQ(p.alive_count(), 3u);
  EXPECT_EQ(sorted(indices(p, {0, 0, 1, 1})), (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_TRUE(p.remove(Item{{}, 7}));  // then the dynamic one
  // dynamic_count counts only live dynamic items: removing the dynamic copy of 7 takes it from 2
  // to 1.
  EXPECT_EQ(p.dynamic_count(), 1u);
  EXPECT_FALSE(p.remove(Item{{}, 7}));
  EXPECT_FALSE(p.remove(Item{{}, 42}));
  EXPECT_EQ(p.alive_count(), 2u);
  // Out of range or already dead: nothing changes.
  EXPECT_FALSE(p.remove_by_id(0));
  EXPECT_FALSE(p.remove_by_id(4));
  EXPECT_FALSE(p.remove_by_id(std::numeric_limits<std::size_t>::max()));
  EXPECT_EQ(p.alive_count(), 2u);
  // Index 3 is the dynamic item tagged 9; removing it empties the dynamic part and leaves only
  // static item 1 alive.
  EXPECT_TRUE(p.remove_by_id(3));
  EXPECT_EQ(p.dynamic_count(), 0u);
  EXPECT_EQ(indices(p, {0, 0, 1, 1}), (std::vector<std::size_t>{1}));
  EXPECT_EQ(p.size(), 4u);  // nothing is dropped or renumbered
}

TEST(Plane, MovedFromPlaneStartsOver) {
  // A moved-from plane is empty and behaves as a new one.
  auto starts_over = [](Plane<Item>& p) {
    EXPECT_EQ(p.size(), 0u);
    EXPECT_EQ(p.alive_count(), 0u);
    EXPECT_TRUE(p.find({-1, -1, 9, 9}).empty());
    p.extend({Item{{0, 0, 1, 1}, 5}});  // a first batch builds a static tree again
    EXPECT_TRUE(p.has_static_tree());
    p.add(Item{{0, 0, 1, 1}, 6});
    EXPECT_EQ(p.dynamic_count(), 1u);
    EXPECT_EQ(sorted(indices(p, {0, 0, 1, 1})), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(p.remove(Item{{}, 6}));
    EXPECT_EQ(p.dynamic_count(), 0u);
    EXPECT_EQ(p.alive_count(), 1u);
  };
  Plane<Item> a;
  a.extend({Item{{0, 0, 1, 1}, 0}, Item{{2, 0, 3, 1}, 1}});
  a.add(Item{{0, 0, 3, 1}, 2});
  // Move construction takes all three items and the static tree, which leaves a to be checked as
  // empty and reusable.
  Plane<Item> b = std::move(a);
  EXPECT_EQ(indices(b, {-1, -1, 9, 9}).size(), 3u);
  starts_over(a);
  Plane<Item> c;
  c.add(Item{{0, 0, 1, 1}, 9});
  // Move assignment drops c's own dynamic item, so c ends up with exactly b's three items, two of
  // them static.
  c = std::move(b);
  EXPECT_EQ(indices(c, {-1, -1, 9, 9}).size(), 3u);
  EXPECT_EQ(c.static_count(), 2u);
  starts_over(b);
}

TEST(Plane, NonFiniteBoxes) {
  Plane<Item> p;
  p.extend({Item{{kNaN, 0, 1, 1}, 0}, Item{{0, 0, kInf, 1}, 1}, Item{{0, 0, 1, 1}, 2}});
  p.add(Item{{-kInf, -kInf, kInf, kInf}, 3});
  p.add(Item{{0, kNaN, 1, 1}, 4});
  p.add(Item{{0, 0, 1, 1}, 5});
  EXPECT_EQ(p.size(), 6u);
  EXPECT_EQ(p.alive_count(), 6u);
  EXPECT_EQ(p.dynamic_count(), 1u);  // only the finite one entered a tree
  // Infinite extents still overlap where the test says; NaN never does. The
  // static part's hits come first.
  const auto hits = indices(p, {0.5, 0.5, 0.6, 0.6});
  // For the query [0.5,0.6] on both axes, static items 1 (infinite x1) and 2 match, and so do
  // dynamic items 3 (infinite on every side) and 5. Items 0 and 4 fail because every comparison
  // with NaN is false.
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(sorted({hits[0], hits[1]}), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(sorted({hits[2], hits[3]}), (std::vector<std::size_t>{3, 5}));
  // At x from 5 to 6 only the boxes that reach +infinity in x, items 1 and 3, still overlap.
  EXPECT_EQ(indices(p, {5, 0.5, 6, 0.6}), (std::vector<std::size_t>{1, 3}));
  // Removing items that never entered a tree still marks them dead.
  for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_TRUE(p.remove_by_id(i)) << i;
  EXPECT_EQ(p.alive_count(), 2u);
  // The query covering the whole plane finds the two finite boxes, since 1 > -inf and 0 < inf hold
  // for them.
  EXPECT_EQ(sorted(indices(p, {-kInf, -kInf, kInf, kInf})), (std::vector<std::size_t>{2, 5}));
}

TEST(Plane, AnyCallsThePredicateOncePerLiveMatch) {
  Plane<Item> p;
  std::vector<Item> items;
  // Forty unit-wide static items sit at [i, i+1], and ten dynamic ones are shifted by 0.5; index
  // 45 is a dynamic item whose box lies inside the query, so its removal is tested too.
  for (int i = 0; i < 40; ++i) items.push_back(Item{{double(i), 0, i + 1.0, 1}, i});
  p.extend(items);
  for (int i = 0; i < 10; ++i) p.add(Item{{i + 0.5, 0, i + 1.5, 1}, 100 + i});
  p.remove_by_id(3);
  p.remove_by_id(45);
  const Box q{2.5, 0.2, 12.5, 0.8};
  std::multiset<std::size_t> seen;
  // A predicate that always returns false makes the search visit every live match, so the recorded
  // multiset must equal the find_with_indices result, once per index, with the removed 3 absent.
  EXPECT_FALSE(p.any_with_indices(q, [&](std::size_t i, const Item& it) {
    EXPECT_EQ(&it, &p.items()[i]);
    seen.insert(i);
    return false;
  }));
  const auto want = indices(p, q);
  EXPECT_EQ(seen, std::multiset<std::size_t>(want.begin(), want.end()));
  EXPECT_EQ(seen.count(3), 0u);
  int calls = 0;
  // Returning true on the first call stops the search at once.
  EXPECT_TRUE(p.any_with_indices(q, [&](std::size_t, const Item&) { return ++calls == 1; }));
  EXPECT_EQ(calls, 1);
  // Only the answers of the predicate decide: true for the dynamic item 47.
  calls = 0;
  // Index 47 sits at [7.5, 8.5] in the dynamic part, so the search stops there and makes no more
  // calls than there are matches.
  EXPECT_TRUE(p.any_with_indices(q, [&](std::size_t i, const Item&) { return ++calls, i == 47; }));
  EXPECT_LE(calls, static_cast<int>(want.size()));
  Plane<Item> empty;
  EXPECT_FALSE(empty.any_with_indices(q, [](std::size_t, const Item&) { return true; }));
}

// Coordinates on a coarse grid, so that touching boxes are common, with
// some inverted, NaN and infinite ones.
double coord(std::mt19937& rng) {
  // About one draw in a hundred each gives NaN, +inf or -inf; the rest are multiples of 2.5 from 0
  // to 100.
  const int r = static_cast<int>(rng() % 100);
  if (r == 0) return kNaN;
  if (r == 1) return kInf;
  if (r == 2) return -kInf;
  return static_cast<double>(rng() % 41) * 2.5;
}

Box random_box(std::mt19937& rng) {
  Box b{coord(rng), coord(rng), 0, 0};
  // One time in ten the far edge is drawn on its own and may lie below the near edge or be
  // non-finite; otherwise it is the near edge plus 0 to 17.5, so zero-width boxes also occur.
  b[2] = (rng() % 10 == 0) ? coord(rng) : b[0] + static_cast<double>(rng() % 8) * 2.5;  // some inverted
  b[3] = (rng() % 10 == 0) ? coord(rng) : b[1] + static_cast<double>(rng() % 8) * 2.5;
  return b;
}

TEST(Plane, MatchesBruteForce) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 30; ++round) {
    Plane<Item> p;
    std::vector<Item> all;
    auto batch = [&](std::size_t n) {
      std::vector<Item> v;
      for (std::size_t k = 0; k < n; ++k) v.push_back(Item{random_box(rng), static_cast<int>(all.size() + k)});
      all.insert(all.end(), v.begin(), v.end());
      return v;
    };
    // Every third round skips the opening batch, so the plane usually starts with add and may
    // never build a static tree.
    if (round % 3 != 2) p.extend(batch(rng() % 400));
    for (int step = 0; step < 3; ++step) {
      for (int k = static_cast<int>(rng() % 60); k > 0; --k) p.add(batch(1)[0]);
      p.extend(batch(rng() % 50));
    }
    std::vector<bool> alive(all.size(), true);
    for (int k = 0; k < 40 && !all.empty(); ++k) {
      const std::size_t i = rng() % all.size();
      const bool by_id = rng() % 2;
      // Indices are drawn with repeats, so a second removal of the same item must return false,
      // which alive[i] records; tags are unique, so remove by value hits the same item as
      // remove_by_id.
      const bool removed = by_id ? p.remove_by_id(i) : p.remove(all[i]);
      EXPECT_EQ(removed, bool(alive[i]));
      alive[i] = false;
    }
    std::size_t live = 0;
    for (bool a : alive) live += a;
    ASSERT_EQ(p.alive_count(), live);

    for (int qn = 0; qn < 60; ++qn) {
      const Box q = random_box(rng);
      std::vector<std::size_t> want;
      for (std::size_t i = 0; i < all.size(); ++i)
        if (alive[i] && Plane<Item>::overlaps(all[i].box, q)) want.push_back(i);
      const auto got = indices(p, q);
      ASSERT_EQ(sorted(got), want) << "round " << round << " query " << qn;
      // Everything of the static part before everything of the dynamic part.
      const auto first_dynamic =
          std::find_if(got.begin(), got.end(), [&](std::size_t i) { return i >= p.static_count(); });
      EXPECT_TRUE(std::all_of(first_dynamic, got.end(), [&](std::size_t i) { return i >= p.static_count(); }));
      std::size_t calls = 0;
      EXPECT_FALSE(p.any_with_indices(q, [&](std::size_t, const Item&) { return ++calls, false; }));
      // The predicate must be called exactly once per live match, so no item is reported twice
      // across the two parts.
      EXPECT_EQ(calls, want.size());
      if (!want.empty()) {
        const std::size_t target = want[rng() % want.size()];
        // Any one chosen match must be reachable, whichever part it is in.
        EXPECT_TRUE(p.any_with_indices(q, [&](std::size_t i, const Item&) { return i == target; }));
      }
    }
  }
}

}  // namespace
