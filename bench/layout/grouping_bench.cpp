// Scaling of the box-level stages of layout analysis: hierarchical grouping
// (the merge order over n boxes) and the neighbour search of box grouping,
// on random, grid and nested boxes. Peak memory: run one case alone under
// /usr/bin/time (this binary's operator new already counts allocations for
// the other layout benchmarks).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "error/input_limits.h"
#include "layout/analysis/clustering.h"
#include "layout/analysis/grouping.h"

namespace {

using vantrel::layout::BBox;

// Word-sized boxes scattered over a page-sized area that grows with n.
std::vector<BBox> random_boxes(std::size_t n) {
  std::mt19937 rng(42);
  const double side = 600.0 * std::sqrt(static_cast<double>(n) / 100.0);
  std::uniform_real_distribution<double> pos(0, side), w(10, 80), h(8, 14);
  std::vector<BBox> out(n);
  for (auto& b : out) {
    const double x = pos(rng), y = pos(rng);
    b = {x, y, x + w(rng), y + h(rng)};
  }
  return out;
}

// Table cells: a regular grid, all the same size (many equal distances).
std::vector<BBox> grid_boxes(std::size_t n) {
  const auto cols = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  std::vector<BBox> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i % cols) * 60, y = -static_cast<double>(i / cols) * 14;
    out.push_back({x, y, x + 50, y + 10});
  }
  return out;
}

// Boxes inside boxes: every union covers other live boxes, so most pairs
// are deferred by the in-between test.
std::vector<BBox> nested_boxes(std::size_t n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(0, 0.5);
  std::vector<BBox> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double k = static_cast<double>(i % 1000) * 0.3 + jitter(rng), s = static_cast<double>(i / 1000) * 700;
    out.push_back({s + k, k, s + 600 - k, 600 - k});
  }
  return out;
}

template <std::vector<BBox> (*Make)(std::size_t)>
void BM_HierarchicalMerges(benchmark::State& state) {
  const auto boxes = Make(static_cast<std::size_t>(state.range(0)));
  // With the page budget, as the driver runs it: past the budget the search
  // gives up (counter over_budget = 1) and the driver sorts by position.
  bool over = false;
  for (auto _ : state) {
    auto merges = vantrel::layout::hierarchical_merges(boxes, vantrel::limits::kMaxGroupingQueueEntries);
    over = !merges;
    benchmark::DoNotOptimize(merges);
  }
  state.counters["over_budget"] = over ? 1 : 0;
}

template <std::vector<BBox> (*Make)(std::size_t)>
void BM_ClusterTextlines(benchmark::State& state) {
  auto boxes = Make(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> vertical(boxes.size(), 0);
  for (auto _ : state) {
    auto out = vantrel::layout::cluster_textlines(boxes, vertical, 0.5);
    benchmark::DoNotOptimize(out.data());
  }
}

// A column of equal lines, each the neighbour of the next: one box of n lines.
std::vector<BBox> column_lines(std::size_t n) {
  std::vector<BBox> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double y = -static_cast<double>(i) * 12;
    out.push_back({0, y, 300, y + 10});
  }
  return out;
}

}  // namespace

BENCHMARK(BM_HierarchicalMerges<random_boxes>)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HierarchicalMerges<grid_boxes>)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HierarchicalMerges<nested_boxes>)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterTextlines<random_boxes>)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterTextlines<column_lines>)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);
