#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "layout/analysis/grouping.h"
#include "layout/analysis/soa.h"
#include "test_util.h"

namespace vantrel::layout {
namespace {

using Members = std::vector<std::vector<std::uint32_t>>;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

bool overlaps(const SoABox& b, const SoABox& q) { return b[0] < q[2] && b[2] > q[0] && b[1] < q[3] && b[3] > q[1]; }

TEST(RectSoA, StrictOverlapAscending) {
  const std::vector<SoABox> boxes = {{0, 0, 10, 10}, {10, 0, 20, 10}, {5, 5, 6, 6}, {kNaN, 0, 10, 10}, {0, 0, 1, 1}};
  const RectSoA soa = RectSoA::from_bboxes(boxes, boxes.size());
  EXPECT_EQ(soa.x0.size(), 3u);
  EXPECT_EQ(soa.x1[0][1], -20.0);  // stored negated
  // Touching box 1 along x = 10 is no overlap; the NaN box never overlaps.
  EXPECT_EQ(soa.overlap_simd({0, 0, 10, 10}), (std::vector<std::uint32_t>{0, 2, 4}));
  // The padding slot (+0.0 everywhere) is never reported.
  EXPECT_EQ(soa.overlap_simd({-1, -1, 0.5, 0.5}), (std::vector<std::uint32_t>{0, 4}));
  EXPECT_TRUE(soa.overlap_simd({kNaN, 0, 100, 100}).empty());
}

// The indexed search gives what the plain scan gives, with odd boxes and
// odd queries (NaN, infinite, inverted, zero-sized).
TEST(RectSoA, IndexMatchesTheScan) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> pos(-50, 650), ext(0, 40);
  std::uniform_int_distribution<int> odd(0, 40);
  auto random_box = [&]() -> SoABox {
    const double x = pos(rng), y = pos(rng);
    SoABox b{x, y, x + ext(rng), y + ext(rng)};
    switch (odd(rng)) {
      case 0: b[0] = kNaN; break;
      case 1: b[2] = kInf; break;
      case 2: b[1] = -kInf; break;
      case 3: std::swap(b[0], b[2]); break;
      case 4: b[2] = b[0]; break;
      case 5: b[0] = -std::numeric_limits<double>::max(); break;
      case 6: b[0] = -kInf; b[3] = std::numeric_limits<double>::max(); break;
      default: break;
    }
    return b;
  };
  for (std::size_t n : {std::size_t{5}, LineIndex::kIndexFrom, std::size_t{1000}}) {
    std::vector<SoABox> boxes;
    for (std::size_t i = 0; i < n; ++i) boxes.push_back(random_box());
    const RectSoA soa = RectSoA::from_bboxes(boxes, n);
    const LineIndex index(boxes);
    std::vector<std::uint32_t> got;
    for (int q = 0; q < 500; ++q) {
      const SoABox query = random_box();
      index.overlap_into(query, got);
      EXPECT_EQ(got, soa.overlap_simd(query));
      std::vector<std::uint32_t> brute;
      for (std::uint32_t i = 0; i < n; ++i)
        if (overlaps(boxes[i], query)) brute.push_back(i);
      EXPECT_EQ(got, brute);
      // Under a limit both searches give the same answer, or give up
      // exactly when there are more boxes than the limit.
      for (std::size_t limit : {std::size_t{0}, std::size_t{1}, brute.size() - (brute.empty() ? 0 : 1), brute.size()}) {
        const bool within = brute.size() <= limit;
        std::vector<std::uint32_t> scanned;
        EXPECT_EQ(index.overlap_into(query, got, limit), within) << limit;
        EXPECT_EQ(soa.overlap_into(query, scanned, limit), within) << limit;
        if (within) {
          EXPECT_EQ(got, brute);
          EXPECT_EQ(scanned, brute);
        } else {  // stopped early (the scan takes two boxes a step)
          EXPECT_LE(got.size(), limit + 2);
          EXPECT_LE(scanned.size(), limit + 2);
        }
      }
    }
  }
}

// The box grouping exactly as written: member lists copied and de-duplicated
// at every step, all pairs scanned.
Members reference_cluster(const std::vector<SoABox>& b, const std::vector<std::uint8_t>& vert, double lm) {
  const std::size_t n = b.size();
  std::vector<std::optional<std::uint32_t>> box_of(n);
  std::vector<std::optional<std::vector<std::uint32_t>>> groups;
  auto dedupe = [](std::vector<std::uint32_t> v) {
    std::vector<std::uint32_t> out;
    for (auto x : v)
      if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
    return out;
  };
  for (std::uint32_t idx = 0; idx < n; ++idx) {
    const SoABox& l = b[idx];
    const bool lv = vert[idx];
    const double t = lm * (lv ? l[2] - l[0] : l[3] - l[1]);
    const SoABox q = lv ? SoABox{l[0] - t, l[1], l[2] + t, l[3]} : SoABox{l[0], l[1] - t, l[2], l[3] + t};
    std::vector<std::uint32_t> members{idx};
    for (std::uint32_t c = 0; c < n; ++c) {
      if (!overlaps(b[c], q)) continue;
      const SoABox& x = b[c];
      bool ok = vert[c] == lv;
      if (ok && !lv)
        ok = std::fabs((x[3] - x[1]) - (l[3] - l[1])) <= t &&
             (std::fabs(x[0] - l[0]) <= t || std::fabs(x[2] - l[2]) <= t ||
              std::fabs((x[0] + x[2]) * 0.5 - (l[0] + l[2]) * 0.5) <= t);
      if (ok && lv)
        ok = std::fabs((x[2] - x[0]) - (l[2] - l[0])) <= t &&
             (std::fabs(x[1] - l[1]) <= t || std::fabs(x[3] - l[3]) <= t ||
              std::fabs((x[1] + x[3]) * 0.5 - (l[1] + l[3]) * 0.5) <= t);
      if (!ok) continue;
      members.push_back(c);
      if (box_of[c] && groups[*box_of[c]]) {
        auto taken = std::move(*groups[*box_of[c]]);
        groups[*box_of[c]].reset();
        members.insert(members.end(), taken.begin(), taken.end());
      }
    }
    members = dedupe(members);
    for (auto m : members) box_of[m] = idx;
    groups.push_back(members);
  }
  Members out;
  std::vector<bool> emitted(n);
  for (std::uint32_t p = 0; p < n; ++p) {
    const auto g = *box_of[p];
    if (emitted[g] || !groups[g] || groups[g]->empty()) continue;
    emitted[g] = true;
    out.push_back(dedupe(*groups[g]));
  }
  return out;
}

TEST(Boxes, EdgeCases) {
  // A later line takes in the group of an earlier neighbour, so a box lists
  // its last-turn line first, then the lines it brought along.
  const std::vector<std::uint8_t> h2{0, 0}, h3{0, 0, 0};
  struct Case {
    const char* what;
    std::vector<SoABox> boxes;
    std::vector<std::uint8_t> vertical;
    Members want;
  } cases[] = {
      {"one line", {{0, 0, 100, 10}}, {0}, {{0}}},
      // Gap exactly line_margin x height (5): the query only touches.
      {"gap at margin", {{0, 20, 100, 30}, {0, 5, 100, 15}}, h2, {{0}, {1}}},
      {"gap below margin", {{0, 20, 100, 30}, {0, 5.5, 100, 15.5}}, h2, {{1, 0}}},
      // Heights differing by exactly t = 5 still match; by more they do not.
      {"heights differ by t", {{0, 20, 100, 30}, {0, 3, 100, 18}}, h2, {{1, 0}}},
      // Each line measures with its own tolerance: the taller line (t = 7.55)
      // takes in the shorter one (t = 5) that would not have it.
      {"heights differ more", {{0, 20, 100, 30}, {0, 2.9, 100, 18}}, h2, {{1, 0}}},
      {"heights differ far", {{0, 20, 100, 30}, {0, -7, 100, 18}}, h2, {{0}, {1}}},
      // Centred lines of equal height: left and right edges far apart.
      {"centred", {{0, 20, 100, 30}, {30, 8, 70, 18}}, h2, {{1, 0}}},
      {"not aligned", {{0, 20, 100, 30}, {30, 8, 90, 18}}, h2, {{0}, {1}}},
      {"horizontal and vertical", {{0, 0, 100, 10}, {0, 0, 100, 10}}, {0, 1}, {{0}, {1}}},
      // A and C are not neighbours, B is a neighbour of both: one box.
      {"transitive", {{0, 40, 100, 50}, {0, 28, 100, 38}, {0, 16, 100, 26}}, h3, {{2, 1, 0}}},
      // Box order follows the first line of each box in the input.
      {"order by first line", {{0, 0, 100, 10}, {0, 100, 100, 110}, {0, 12, 100, 22}}, h3, {{2, 0}, {1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cluster_textlines(c.boxes, c.vertical, 0.5), c.want) << c.what;
    EXPECT_EQ(reference_cluster(c.boxes, c.vertical, 0.5), c.want) << c.what;
  }
}

TEST(Boxes, SameAsTheStepByStepGrouping) {
  std::mt19937 rng(9);
  for (int round = 0; round < 60; ++round) {
    const std::size_t n = round < 30 ? 40 : 400;
    std::uniform_real_distribution<double> x(0, 40), y(0, n * 2.0), w(20, 30), h(8, 11);
    std::uniform_int_distribution<int> v(0, 9);
    std::vector<SoABox> boxes;
    std::vector<std::uint8_t> vert;
    for (std::size_t i = 0; i < n; ++i) {
      const double x0 = x(rng), y0 = y(rng), hh = h(rng), ww = w(rng);
      const bool is_v = v(rng) == 0;
      boxes.push_back(is_v ? SoABox{x0, y0, x0 + hh, y0 + ww} : SoABox{x0, y0, x0 + ww, y0 + hh});
      vert.push_back(is_v);
    }
    const auto got = cluster_textlines(boxes, vert, round % 2 ? 0.5 : 1.5);
    EXPECT_EQ(got, reference_cluster(boxes, vert, round % 2 ? 0.5 : 1.5)) << round;
    // Every line in exactly one box.
    std::vector<int> count(n);
    for (const auto& m : got)
      for (auto p : m) ++count[p];
    EXPECT_TRUE(std::all_of(count.begin(), count.end(), [](int c) { return c == 1; }));
  }
}

// Lines piled on one spot see each other: past the candidate budget the
// later ones take only themselves, and still every line is in one box.
TEST(Boxes, NeighbourBudget) {
  std::vector<SoABox> boxes(60, SoABox{0, 0, 100, 10});
  for (std::size_t i = 30; i < 60; ++i) boxes[i] = {0, 50, 100, 60};
  const std::vector<std::uint8_t> vert(60, 0);
  EXPECT_EQ(cluster_textlines(boxes, vert, 0.5).size(), 2u);
  for (std::size_t budget : {0, 1, 45, 100, 1000}) {
    const auto got = cluster_textlines(boxes, vert, 0.5, budget);
    std::vector<int> count(boxes.size());
    for (const auto& m : got)
      for (auto p : m) ++count[p];
    EXPECT_TRUE(std::all_of(count.begin(), count.end(), [](int c) { return c == 1; })) << budget;
  }
  // With no budget at all each line is a box of its own.
  EXPECT_EQ(cluster_textlines(boxes, vert, 0.5, 0).size(), 60u);
  // Enough lines for the indexed search: with a budget just large enough
  // the first line takes in the whole pile; one less and its search gives
  // up, as does every later one, so each line stands alone.
  std::vector<SoABox> pile(2 * LineIndex::kIndexFrom, SoABox{0, 0, 100, 10});
  const std::vector<std::uint8_t> pile_vert(pile.size(), 0);
  EXPECT_EQ(cluster_textlines(pile, pile_vert, 0.5, pile.size()).size(), 1u);
  EXPECT_EQ(cluster_textlines(pile, pile_vert, 0.5, pile.size() - 1).size(), pile.size());
}

TEST(Boxes, ArenaBoxesAndMaterialisation) {
  LineBoxStore a;
  a.push_char(testing::ch(0, 20, 10, 30, "a"));
  a.push_char(testing::ch(0, 8, 10, 18, "b"));
  LAParams lp;
  const auto lines = group_objects_arena(lp, a);
  ASSERT_EQ(lines.size(), 2u);
  const auto boxes = group_textlines_arena(lp, a, lines);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(a.boxes[0].kind, ArenaTextBox::Kind::Horizontal);
  const auto owned = a.materialize_boxes(boxes);
  ASSERT_EQ(owned.size(), 1u);
  EXPECT_EQ(owned[0].bbox(), (Rect{0, 8, 10, 30}));
  EXPECT_EQ(owned[0].box_index(), -1);
  EXPECT_EQ(testing::raw_text(owned[0]), "b\na\n");  // member order; the driver sorts lines later
  EXPECT_TRUE(group_textlines_arena(lp, a, {}).empty());
}

}  // namespace
}  // namespace vantrel::layout
