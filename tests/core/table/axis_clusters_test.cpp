/*
 * Tests the one-dimensional clustering and the bounding-box overlap helpers of the table layout
 * code. Clustering sorts the values by key and starts a new group only when the gap to the
 * previous value exceeds the tolerance, so groups can chain far past the tolerance. With preserve
 * set, input order is kept instead of sorted order. make_cluster_dict numbers the clusters by
 * increasing value. bbox_overlap counts a shared side as overlap, while bbox_overlap_strict needs
 * positive area.
 */
#include "layout/table/axis_clusters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::table {
namespace {

std::vector<std::vector<double>> groups_of(const std::vector<double>& v, double tol, bool preserve) {
  // An identity key, so each value clusters by itself.
  return cluster_objects(v, [](double x) { return x; }, tol, preserve);
}

TEST(Clustering, ChainsInclusivelyToThePreviousValue) {
  struct Case {
    std::vector<double> values;
    double tol;
    bool preserve;
    std::vector<std::vector<double>> groups;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4}, 1.0, false, {{0, 1, 2, 3, 4}}},  // chaining past the tolerance
      {{0, 1.5}, 1.0, false, {{0}, {1.5}}},
      {{0, 1}, 1.0, false, {{0, 1}}},  // inclusive bound
      {{1, 1, 2}, 0.0, false, {{1, 1}, {2}}},  // tolerance 0: equal values still share
      {{7}, 3.0, false, {{7}}},
      {{}, 1.0, false, {}},
      {{5, 1, 5, 1}, 1.0, false, {{1, 1}, {5, 5}}},
      {{5, 1, 5, 1}, 1.0, true, {{5}, {1}, {5}, {1}}},
      {{-0.0, 0.0, 3.0}, 1.0, false, {{-0.0, 0.0}, {3.0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(groups_of(c.values, c.tol, c.preserve), c.groups);
  }
}

TEST(Clustering, GroupsKeepInputOrderWithinACluster) {
  struct Obj {
    double key;
    int id;
  };
  const std::vector<Obj> objs{{2.0, 0}, {1.0, 1}, {2.5, 2}, {1.2, 3}, {9.0, 4}};
  const auto groups = cluster_objects(objs, [](const Obj& o) { return o.key; }, 1.0, false);
  ASSERT_EQ(groups.size(), 2u);
  std::vector<int> first;
  for (const Obj& o : groups[0]) first.push_back(o.id);
  EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 3}));  // 1, 1.2, 2, 2.5 chain into one
  EXPECT_EQ(groups[1][0].id, 4);
}

TEST(Clustering, NonFiniteKeysNeitherCrashNorJoinNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Sorted order is -inf, 1, 1.5, inf, then NaN; gaps involving infinities exceed any finite
  // tolerance.
  const auto groups = cluster_indices(std::vector<double>{nan, 1.0, inf, nan, 1.5, -inf}, 1.0, false);
  // -inf | 1, 1.5 | inf | NaN, NaN (NaN keys all map to one cluster, sorted last)
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0], (std::vector<std::size_t>{5}));
  EXPECT_EQ(groups[1], (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(groups[2], (std::vector<std::size_t>{2}));
  EXPECT_EQ(groups[3], (std::vector<std::size_t>{0, 3}));
}

TEST(Clustering, DictionaryIndicesGrowWithValues) {
  const std::vector<double> v{10, 0, 0.5, 20, 10.5, 30};
  // The clusters {0, 0.5}, {10, 10.5}, {20} and {30} get indices 0 to 3 by value, whatever the
  // input order.
  const ClusterDict d = make_cluster_dict(v, 1.0);
  EXPECT_EQ(d.find(0), 0u);
  EXPECT_EQ(d.find(0.5), 0u);
  EXPECT_EQ(d.find(10), 1u);
  EXPECT_EQ(d.find(10.5), 1u);
  EXPECT_EQ(d.find(20), 2u);
  EXPECT_EQ(d.find(30), 3u);
  // 5 lies in no cluster, so find gives no index.
  EXPECT_FALSE(d.find(5).has_value());
}

TEST(BBoxOverlap, SidesCountCornersDoNot) {
  const BBox a{0, 0, 10, 10};
  // The right side of a meets the left side of b at x=10, which gives a zero-width overlap box.
  const auto side = bbox_overlap(a, BBox{10, 0, 20, 10});
  ASSERT_TRUE(side.has_value());
  EXPECT_EQ(side->x0, 10);
  EXPECT_EQ(side->x1, 10);
  EXPECT_EQ(side->top, 0);
  EXPECT_EQ(side->bottom, 10);
  EXPECT_FALSE(bbox_overlap_strict(a, BBox{10, 0, 20, 10}));
  // Touching only at the corner (10, 10) counts as no overlap even in the non-strict form.
  EXPECT_FALSE(bbox_overlap(a, BBox{10, 10, 20, 20}).has_value());
  EXPECT_TRUE(bbox_overlap_strict(a, BBox{5, 5, 20, 20}));
  EXPECT_FALSE(bbox_overlap(a, BBox{11, 0, 20, 10}).has_value());
}

}  // namespace
}  // namespace vantrel::table
