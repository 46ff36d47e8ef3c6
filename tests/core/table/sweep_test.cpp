/*
 * Checks edges_to_intersections, the sweep that finds where vertical and horizontal rules cross
 * within x and y tolerances. Fixed cases pin inclusive bounds, the sorted edge store, shared
 * points, dropped non-finite edges, and the caps on buckets and crossings. Random and crowded
 * inputs are compared with brute_force_intersections run on the sweep's own store. An
 * IntersectionMap holds points in order, each with parallel lists of vertical and horizontal edge
 * ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "error/input_limits.h"
#include "layout/table/intersections.h"
#include "brute_force_intersections.h"
#include "table_fixtures.h"

namespace vantrel::table {
namespace {

// Two maps match when their points are equal in the same order and each point has the same
// vertical and horizontal id lists.
void expect_same(const IntersectionMap& a, const IntersectionMap& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a.points()[i], b.points()[i]);
    EXPECT_TRUE(std::ranges::equal(a.at(i).v, b.at(i).v));
    EXPECT_TRUE(std::ranges::equal(a.at(i).h, b.at(i).h));
  }
}

// The v and h lists at a point run in parallel, one entry per crossing pair, so summing the v
// sizes counts all pairs.
std::size_t pairs(const IntersectionMap& m) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < m.size(); ++i) n += m.at(i).v.size();
  return n;
}

// The vertical at x 50 spans 100..200. With tolerance 3, a horizontal at 203 or 97 still meets it
// and 203.5 does not; a horizontal starting at 53 meets it, while one at 53.01 misses. Ends count
// as inside, even with zero tolerance.
TEST(Sweep, InclusiveBoundsAtTheExtendedEnds) {
  struct Case {
    std::vector<EdgeObj> edges;
    double xt, yt;
    std::size_t points;
  };
  const Case cases[] = {
      {{v_edge(50, 100, 200), h_edge(0, 100, 203)}, 3, 3, 1},    // removal after the query at 203
      {{v_edge(50, 100, 200), h_edge(0, 100, 203.5)}, 3, 3, 0},
      {{v_edge(50, 100, 200), h_edge(0, 100, 97)}, 3, 3, 1},     // addition before the query at 97
      {{v_edge(50, 100, 200), h_edge(53, 90, 150)}, 3, 3, 1},
      {{v_edge(50, 100, 200), h_edge(53.01, 90, 150)}, 3, 3, 0},
      {{v_edge(50, 100, 200), h_edge(0, 50, 150)}, 0, 0, 1},
      {{v_edge(50, 100, 200)}, 3, 3, 0},
      {{h_edge(0, 50, 150)}, 3, 3, 0},
  };
  for (const Case& c : cases) {
    const auto r = edges_to_intersections(c.edges, c.xt, c.yt);
    EXPECT_EQ(r.intersections.size(), c.points);
  }
}

// The store sorts verticals by x, then top: (1, 2..3), (1, 7..8), (9, 5..6).
TEST(Sweep, StoreIsSortedEvenWithoutCrossings) {
  const auto r = edges_to_intersections({v_edge(9, 5, 6), v_edge(1, 7, 8), v_edge(1, 2, 3)}, 3, 3);
  ASSERT_EQ(r.store.v.size(), 3u);
  EXPECT_EQ(r.store.v[0].top, 2);
  EXPECT_EQ(r.store.v[1].top, 7);
  EXPECT_EQ(r.store.v[2].x0, 9);
  EXPECT_TRUE(r.intersections.empty());
}

// Both verticals at x 50 cross the one horizontal at (50, 50), so that point lists the pairs (0,
// 0) and (1, 0).
TEST(Sweep, SharedPointListsEveryPairAscending) {
  const auto r = edges_to_intersections({v_edge(50, 0, 100), v_edge(50, 10, 90), h_edge(0, 100, 50)}, 3, 3);
  ASSERT_EQ(r.intersections.size(), 1u);
  EXPECT_EQ(r.intersections.points()[0], (Point{50, 50}));
  EXPECT_TRUE(std::ranges::equal(r.intersections.at(0).v, std::vector<VEdgeId>{0, 1}));
  EXPECT_TRUE(std::ranges::equal(r.intersections.at(0).h, std::vector<HEdgeId>{0, 0}));
}

// One edge at infinity or NaN is left out; the other crossings stay.
TEST(Sweep, NonFiniteEdgesAreLeftOut) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double bad : {inf, -inf, nan}) {
    const std::vector<EdgeObj> edges{v_edge(0, 0, 100), v_edge(100, 0, 100), v_edge(bad, 0, 100),
                                     h_edge(0, 100, 0),  h_edge(0, 100, 100), h_edge(0, bad, 50),
                                     v_edge(50, bad, 10)};
    // Three of the seven edges hold a non-finite value; the four left make a square with four
    // corners.
    const auto r = edges_to_intersections(edges, 3, 3);
    EXPECT_EQ(r.intersections.size(), 4u) << bad;
    EXPECT_EQ(r.store.v.size(), 2u);
    EXPECT_EQ(r.store.h.size(), 2u);
  }
}

TEST(Sweep, FarApartEdgesUseFewBuckets) {
  // Would ask for hundreds of millions of buckets without the cap.
  const auto r = edges_to_intersections({v_edge(0, 0, 10), v_edge(1e9, 0, 10), h_edge(-1, 1, 5), h_edge(1e9 - 1, 1e9, 5)},
                                        3, 3);
  // Each near pair crosses once, so the great distance between the pairs loses no crossing.
  EXPECT_EQ(r.intersections.size(), 2u);
}

// 1,100 long vertical and 1,100 long horizontal rules would cross 1.2
// million times; the sweep stops at the cap, keeping the upper crossings.
TEST(Sweep, CrossingsAreCapped) {
  std::vector<EdgeObj> edges;
  for (int i = 0; i < 1100; ++i) {
    edges.push_back(v_edge(i * 0.25, 0, 600));
    edges.push_back(h_edge(0, 600, i * 0.25));
  }
  // With zero tolerances and a spacing of 0.25, every rule lies within 0..274.75 and crosses every
  // rule of the other direction.
  const auto r = edges_to_intersections(edges, 0, 0);
  EXPECT_EQ(pairs(r.intersections), limits::kMaxTableIntersectionPairs);
  // The first point is the top-left corner, so the earliest crossings are the ones kept.
  EXPECT_EQ(r.intersections.points().front(), (Point{0, 0}));
}

TEST(Sweep, MatchesBruteForceOnRandomEdges) {
  std::mt19937_64 rng(12345);
  for (int round = 0; round < 300; ++round) {
    std::uniform_int_distribution<int> count(0, 60);
    // Coarse coordinates make ties at the extended ends common.
    const double scale = round % 3 == 0 ? 1.0 : (round % 3 == 1 ? 0.5 : 7.3);
    std::uniform_int_distribution<int> coord(0, 120);
    std::vector<EdgeObj> edges;
    const int nv = count(rng), nh = count(rng);
    for (int i = 0; i < nv; ++i) {
      const double a = coord(rng) * scale, b = coord(rng) * scale;
      edges.push_back(v_edge(coord(rng) * scale, std::min(a, b), std::max(a, b)));
    }
    for (int i = 0; i < nh; ++i) {
      const double a = coord(rng) * scale, b = coord(rng) * scale;
      edges.push_back(h_edge(std::min(a, b), std::max(a, b), coord(rng) * scale));
    }
    const double tolerances[] = {0.0, 3.0, 0.5, 12.0};
    // Both tolerances cycle through four values, covering all sixteen pairs every 16 rounds.
    const double xt = tolerances[round % 4], yt = tolerances[(round / 4) % 4];
    const auto sweep = edges_to_intersections(edges, xt, yt);
    expect_same(sweep.intersections, brute_force_intersections(sweep.store, xt, yt));
    // Stop at the first bad round so that one fault is not repeated 300 times.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round;
      return;
    }
  }
}

// Many edges entering and leaving one bucket: blocks are reused and compacted.
TEST(Sweep, ChurnInOneBucketMatchesBruteForce) {
  std::vector<EdgeObj> edges;
  for (int i = 0; i < 400; ++i) {
    const double top = (i * 37) % 500;
    // Verticals sit at five x values within 10..10.4, with tops spread in steps of 37 modulo 500
    // and lengths from 5 to 15.
    edges.push_back(v_edge(10 + (i % 5) * 0.1, top, top + 5 + (i % 11)));
  }
  for (int y = 0; y < 520; y += 3) edges.push_back(h_edge(0, 20, y));
  const auto sweep = edges_to_intersections(edges, 3, 1);
  expect_same(sweep.intersections, brute_force_intersections(sweep.store, 3, 1));
  // Makes sure the case produced real crossings to compare.
  EXPECT_GT(pairs(sweep.intersections), 100u);
}

}  // namespace
}  // namespace vantrel::table
