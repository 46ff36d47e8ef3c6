#include <gtest/gtest.h>

#include <algorithm>
#include <queue>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "layout/analysis/clustering.h"
#include "test_util.h"

namespace vantrel::layout {
namespace {

TextBoxType hbox(double x0, double y0, double x1, double y1, std::string text = "t") {
  LTTextLineHorizontal line(0.1);
  line.component = LTComponent(x0, y0, x1, y1);
  line.elements.emplace_back(testing::ch(x0, y0, x1, y1, std::move(text)));
  LTTextBoxHorizontal box;
  box.add(std::move(line));
  return box;
}

TextBoxType vbox(double x0, double y0, double x1, double y1) {
  LTTextLineVertical line(0.1);
  line.component = LTComponent(x0, y0, x1, y1);
  LTTextBoxVertical box;
  box.add(std::move(line));
  return box;
}

// The first text of each box, in element order, with groups in brackets.
std::string shape(const LTTextGroup& g) {
  std::string s = "[";
  for (const TextGroupElement& e : g.elements) {
    if (const auto* b = std::get_if<TextBoxType>(&e))
      s += testing::raw_text(*b);
    else
      s += shape(*std::get<Owned<LTTextGroup>>(e));
  }
  return s + "]";
}

TEST(Clustering, NoneOneAndTwoBoxes) {
  EXPECT_TRUE(group_textboxes_exact_owned({}).empty());
  std::vector<TextBoxType> one;
  one.push_back(hbox(0, 0, 10, 10, "a"));
  auto g1 = group_textboxes_exact_owned(std::move(one));
  ASSERT_EQ(g1.size(), 1u);
  EXPECT_FALSE(g1[0].vertical);
  EXPECT_EQ(g1[0].bbox(), (Rect{0, 0, 10, 10}));
  IndexAssigner a;
  a.run(g1[0]);
  EXPECT_EQ(std::get<TextBoxType>(g1[0].elements[0]).box_index(), 0);

  std::vector<TextBoxType> two;
  two.push_back(hbox(100, 0, 110, 10, "a"));
  two.push_back(hbox(0, 0, 10, 10, "b"));
  auto g2 = group_textboxes_exact_owned(std::move(two));
  ASSERT_EQ(g2.size(), 1u);
  EXPECT_EQ(shape(g2[0]), "[ab]");  // pair order before any sorting
  EXPECT_EQ(g2[0].bbox(), (Rect{0, 0, 110, 10}));
}

// A (0) and C (2) are the closest pair, but their union covers B (1): the
// pair waits, A and B merge first, and the waiting pair is then dead.
TEST(Clustering, PairWithAnElementBetweenWaits) {
  std::vector<TextBoxType> boxes;
  boxes.push_back(hbox(0, 0, 10, 10, "A"));
  boxes.push_back(hbox(14, -100, 16, 100, "B"));
  boxes.push_back(hbox(20, 0, 30, 10, "C"));
  const auto merges = hierarchical_merges(std::vector<BBox>{{0, 0, 10, 10}, {14, -100, 16, 100}, {20, 0, 30, 10}});
  ASSERT_TRUE(merges);
  EXPECT_EQ(*merges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {3, 2}}));
  auto g = group_textboxes_exact_owned(std::move(boxes));
  EXPECT_EQ(shape(g[0]), "[[AB]C]");
  // Without B the same two boxes merge at once.
  const auto plain = hierarchical_merges(std::vector<BBox>{{0, 0, 10, 10}, {20, 0, 30, 10}});
  EXPECT_EQ(*plain, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}}));
}

TEST(Clustering, VerticalBoxMakesEveryGroupAboveVertical) {
  std::vector<TextBoxType> boxes;
  boxes.push_back(hbox(0, 0, 10, 10));
  boxes.push_back(vbox(12, 0, 22, 10));
  boxes.push_back(hbox(200, 200, 210, 210));
  auto g = group_textboxes_exact_owned(std::move(boxes));
  ASSERT_EQ(g.size(), 1u);
  EXPECT_TRUE(g[0].vertical);
  const auto& inner = *std::get<Owned<LTTextGroup>>(g[0].elements[0]);
  EXPECT_TRUE(inner.vertical);
}

TEST(Clustering, BoxesFlowTiltsTheOrder) {
  // P bottom left, Q top right.
  auto make = [] {
    std::vector<TextGroupElement> e;
    e.emplace_back(hbox(100, 100, 110, 110, "Q"));
    e.emplace_back(hbox(0, 0, 10, 10, "P"));
    return LTTextGroup(std::move(e), false);
  };
  struct Case {
    double bf;
    const char* want;
  } cases[] = {{-1.0, "[PQ]"}, {1.0, "[QP]"}, {0.5, "[QP]"}, {-0.5, "[PQ]"}};
  for (const auto& c : cases) {
    LTTextGroup g = make();
    LAParams lp;
    lp.boxes_flow = c.bf;
    analyze_group(g, lp);
    EXPECT_EQ(shape(g), c.want) << c.bf;
  }
  // Equal keys keep their order (bf = -1: the key is 2 x0).
  std::vector<TextGroupElement> e;
  e.emplace_back(hbox(0, 50, 10, 60, "a"));
  e.emplace_back(hbox(0, 0, 10, 10, "b"));
  LTTextGroup g(std::move(e), false);
  LAParams lp;
  lp.boxes_flow = -1.0;
  analyze_group(g, lp);
  EXPECT_EQ(shape(g), "[ab]");
}

TEST(Clustering, BoxLinesSortedByTopOrRightEdge) {
  LTTextBoxHorizontal h;
  for (double y : {0.0, 20.0, 10.0, 20.0}) {
    LTTextLineHorizontal l(0.1);
    l.component = LTComponent(0, y, 10, y + 5);
    l.word_margin = y;  // marks the line
    h.lines.push_back(std::move(l));
  }
  h.lines[3].word_margin = 21;
  analyze_box(h);
  std::vector<double> order;
  for (const auto& l : h.lines) order.push_back(l.word_margin);
  EXPECT_EQ(order, (std::vector<double>{20, 21, 10, 0}));  // stable among equal tops

  LTTextBoxVertical v;
  for (double x : {0.0, 30.0, 10.0}) {
    LTTextLineVertical l(0.1);
    l.component = LTComponent(x, 0, x + 5, 10);
    v.lines.push_back(std::move(l));
  }
  analyze_box(v);
  EXPECT_EQ(v.lines[0].component.x0, 30);
  EXPECT_EQ(v.lines[2].component.x0, 0);
}

TEST(Clustering, EveryBoxOnceAndReadingOrderNumbers) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> pos(0, 600), w(10, 80);
  std::vector<TextBoxType> boxes;
  for (int i = 0; i < 300; ++i) {
    const double x = pos(rng), y = pos(rng);
    boxes.push_back(hbox(x, y, x + w(rng), y + 10, std::to_string(i)));
  }
  auto groups = group_textboxes_exact_owned(std::move(boxes));
  ASSERT_EQ(groups.size(), 1u);
  LAParams lp;
  analyze_group(groups[0], lp);
  IndexAssigner a;
  a.run(groups[0]);
  EXPECT_EQ(a.index, 300);
  const auto collected = groups[0].collect_textboxes();
  ASSERT_EQ(collected.size(), 300u);
  std::set<std::string> texts;
  for (std::size_t i = 0; i < collected.size(); ++i) {
    EXPECT_EQ(collected[i].box_index(), static_cast<std::int32_t>(i));  // depth-first order is reading order
    texts.insert(testing::raw_text(collected[i]));
  }
  EXPECT_EQ(texts.size(), 300u);
}

// A chain as deep as it has boxes (each box nested in the next): every walk
// over the tree must get through without using the call stack.
TEST(Clustering, DeepChainOfGroups) {
  constexpr int n = 400;
  std::vector<TextBoxType> boxes;
  for (int i = 0; i < n; ++i) boxes.push_back(hbox(-i - 1.0, -i - 1.0, i + 1.0, i + 1.0));
  auto groups = group_textboxes_exact_owned(std::move(boxes));
  ASSERT_EQ(groups.size(), 1u);
  int depth = 0;
  for (const LTTextGroup* g = &groups[0];;) {
    ++depth;
    const LTTextGroup* next = nullptr;
    for (const auto& e : g->elements)
      if (const auto* sub = std::get_if<Owned<LTTextGroup>>(&e)) next = sub->get();
    if (!next) break;
    g = next;
  }
  EXPECT_GT(depth, n / 2);
  LAParams lp;
  analyze_group(groups[0], lp);
  IndexAssigner a;
  a.run(groups[0]);
  EXPECT_EQ(a.index, n);
  EXPECT_EQ(groups[0].collect_textboxes().size(), static_cast<std::size_t>(n));
}

TEST(Clustering, QueueBudget) {
  std::vector<BBox> boxes;
  for (int i = 0; i < 200; ++i) boxes.push_back({i * 20.0, 0, i * 20.0 + 10, 10});
  EXPECT_FALSE(hierarchical_merges(boxes, 1000).has_value());
  const auto all = hierarchical_merges(boxes);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->size(), 199u);
}

// The merge loop with every pair in one plain queue: all box pairs at the
// start, and each new group paired at once with every live element. On
// boxes without distance ties its merges are those of the best-first search,
// however that search prunes, batches or drops entries. Which element of a
// pair comes first follows the search's trees there, so pairs are compared
// smaller index first.
std::vector<std::pair<std::uint32_t, std::uint32_t>> merges_by_all_pairs(std::vector<BBox> boxes) {
  using Entry = std::tuple<bool, std::int64_t, std::uint32_t, std::uint32_t>;  // skip, dist, e1, e2 (ids = indices)
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> q;
  std::vector<double> areas;
  for (const BBox& b : boxes) areas.push_back(bbox_area(b));
  std::vector<bool> done(boxes.size(), false);
  auto dist = [&](std::uint32_t a, std::uint32_t b) { return dist_key_from_geom(boxes[a], areas[a], boxes[b], areas[b]); };
  for (std::uint32_t i = 0; i < boxes.size(); ++i)
    for (std::uint32_t j = i + 1; j < boxes.size(); ++j) q.emplace(false, dist(i, j), i, j);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  while (!q.empty()) {
    auto [skip, d, e1, e2] = q.top();
    q.pop();
    if (done[e1] || done[e2]) continue;
    const BBox u = bbox_union(boxes[e1], boxes[e2]);
    if (!skip) {
      bool between = false;
      for (std::uint32_t k = 0; k < boxes.size() && !between; ++k)
        between = k != e1 && k != e2 && !done[k] && boxes[k][2] > u[0] && boxes[k][0] < u[2] && boxes[k][3] > u[1] &&
                  boxes[k][1] < u[3];
      if (between) {
        q.emplace(true, d, e1, e2);
        continue;
      }
    }
    done[e1] = done[e2] = true;
    out.emplace_back(e1, e2);
    const auto g = static_cast<std::uint32_t>(boxes.size());
    boxes.push_back(u);
    areas.push_back(bbox_area(u));
    done.push_back(false);
    for (std::uint32_t k = 0; k < g; ++k)
      if (!done[k]) q.emplace(false, dist(g, k), g, k);
  }
  return out;
}

// Scattered word boxes, and boxes nested in each other (most pairs wait for
// the in-between test), in sizes that take the queue through many sweeps.
TEST(Clustering, MergesMatchThePlainAllPairsLoop) {
  for (const std::size_t n : {9u, 60u, 250u, 500u}) {
    for (const bool nested : {false, true}) {
      std::mt19937 rng(static_cast<unsigned>(n * 2 + nested));
      std::uniform_real_distribution<double> u(0, 1);
      std::vector<BBox> boxes;
      const double side = 60 * std::sqrt(static_cast<double>(n));
      for (std::size_t i = 0; i < n; ++i) {
        const double x = u(rng) * side, y = u(rng) * side;
        const double w = nested ? u(rng) * side / 2 : 10 + 70 * u(rng), h = nested ? u(rng) * side / 2 : 8 + 6 * u(rng);
        boxes.push_back({x, y, x + w, y + h});
      }
      auto got = hierarchical_merges(boxes);
      ASSERT_TRUE(got.has_value());
      auto want = merges_by_all_pairs(boxes);
      for (auto* v : {&*got, &want})
        for (auto& [a, b] : *v)
          if (a > b) std::swap(a, b);
      EXPECT_EQ(*got, want) << "n=" << n << " nested=" << nested;
    }
  }
}

}  // namespace
}  // namespace vantrel::layout
