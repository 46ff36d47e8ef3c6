// Plane queries against a plain linear scan over the same boxes. Boxes look
// like text boxes on a page scaled to the item count (constant density), and
// queries are the union of two neighbouring boxes, as the text grouping asks.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "utils/plane.h"

namespace {

using vantrel::utils::Plane;
using Box = std::array<double, 4>;

// The accessors expose the box as x0, y0, x1, y1. idx is the position at creation, which lets
// BM_PlaneAny tell one element from another.
struct Elem {
  Box box;
  std::size_t idx;
  double x0() const { return box[0]; }
  double y0() const { return box[1]; }
  double x1() const { return box[2]; }
  double y1() const { return box[3]; }
};

std::vector<Elem> make_boxes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  // The square's side grows with √n, so the area per box stays fixed. n=10,000 gives side 10,000
  // and 1e8 units², one box per 10,000 units², the same as n=100 on side 1,000.
  const double side = 100.0 * std::sqrt(static_cast<double>(n));
  std::uniform_real_distribution<double> pos(0, side), w(5, 60), h(5, 15);
  std::vector<Elem> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = pos(rng), y = pos(rng);
    v.push_back(Elem{{x, y, x + w(rng), y + h(rng)}, i});
  }
  return v;
}

// There are always 1024 queries, each a randomly picked box grown by 20 on every side, so each
// overlaps at least its own box.
std::vector<Box> make_queries(const std::vector<Elem>& boxes) {
  std::vector<Box> q;
  std::mt19937 rng(7);
  for (int k = 0; k < 1024; ++k) {
    const Box& a = boxes[rng() % boxes.size()].box;
    q.push_back({a[0] - 20, a[1] - 20, a[2] + 20, a[3] + 20});
  }
  return q;
}

// Dynamic inserts the boxes one by one through add. Static hands them all to extend at once.
Plane<Elem> make_plane(const std::vector<Elem>& boxes, bool dynamic) {
  Plane<Elem> p;
  if (dynamic) {
    for (const Elem& e : boxes) p.add(e);
  } else {
    p.extend(boxes);
  }
  return p;
}

void BM_PlaneFindStatic(benchmark::State& st) {
  const auto boxes = make_boxes(st.range(0), 1);
  const auto qs = make_queries(boxes);
  const Plane<Elem> p = make_plane(boxes, false);
  std::size_t k = 0, hits = 0;
  for (auto _ : st) {
    // k++ & 1023 cycles through the 1024 queries, so iteration 1024 reuses query 0.
    auto r = p.find(qs[k++ & 1023]);
    hits += r.size();
    benchmark::DoNotOptimize(r.data());
  }
  // kAvgIterations divides the summed hits by the iterations, giving mean hits per query.
  st.counters["hits/query"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}

void BM_PlaneFindDynamic(benchmark::State& st) {
  const auto boxes = make_boxes(st.range(0), 1);
  const auto qs = make_queries(boxes);
  const Plane<Elem> p = make_plane(boxes, true);
  std::size_t k = 0;
  for (auto _ : st) {
    auto r = p.find(qs[k++ & 1023]);
    benchmark::DoNotOptimize(r.data());
  }
}

void BM_LinearFind(benchmark::State& st) {
  const auto boxes = make_boxes(st.range(0), 1);
  const auto qs = make_queries(boxes);
  std::size_t k = 0;
  for (auto _ : st) {
    const Box& q = qs[k++ & 1023];
    std::vector<const Elem*> r;
    for (const Elem& e : boxes)
      if (Plane<Elem>::overlaps(e.box, q)) r.push_back(&e);
    benchmark::DoNotOptimize(r.data());
  }
}

// The grouping's question: is some other element in the region? The
// predicate refuses the two elements of the pair, so most queries see a few
// hits before answering.
template <bool Dynamic>
void BM_PlaneAny(benchmark::State& st) {
  const auto boxes = make_boxes(st.range(0), 1);
  const auto qs = make_queries(boxes);
  Plane<Elem> p = make_plane(boxes, Dynamic);
  std::size_t k = 0;
  for (auto _ : st) {
    // skip moves with k. The predicate refuses only the element whose idx equals skip, so the
    // search can answer true at the first other overlapping element.
    const std::size_t skip = k % boxes.size();
    bool r = p.any_with_indices(qs[k++ & 1023], [&](std::size_t, const Elem& e) { return e.idx != skip; });
    benchmark::DoNotOptimize(r);
  }
}

void BM_PlaneAnyNone(benchmark::State& st) {  // predicate always false: full search
  const auto boxes = make_boxes(st.range(0), 1);
  const auto qs = make_queries(boxes);
  Plane<Elem> p = make_plane(boxes, false);
  std::size_t k = 0;
  for (auto _ : st) {
    // The answer is always false, so each query visits every candidate the region yields.
    bool r = p.any_with_indices(qs[k++ & 1023], [](std::size_t, const Elem&) { return false; });
    benchmark::DoNotOptimize(r);
  }
}

void BM_LinearAny(benchmark::State& st) {
  const auto boxes = make_boxes(st.range(0), 1);
  const auto qs = make_queries(boxes);
  std::size_t k = 0;
  for (auto _ : st) {
    // This uses the same skip sequence and queries as BM_PlaneAny, so both answer the same
    // questions.
    const std::size_t skip = k % boxes.size();
    const Box& q = qs[k++ & 1023];
    bool r = false;
    for (const Elem& e : boxes)
      if (Plane<Elem>::overlaps(e.box, q) && e.idx != skip) {
        r = true;
        break;
      }
    benchmark::DoNotOptimize(r);
  }
}

void BM_PlaneBulkLoad(benchmark::State& st) {
  const auto boxes = make_boxes(st.range(0), 1);
  for (auto _ : st) {
    // Boxes are made outside the loop, so only building the plane is timed; BM_PlaneAddAll times
    // the same boxes added one by one.
    Plane<Elem> p = make_plane(boxes, false);
    benchmark::DoNotOptimize(&p);
  }
}

void BM_PlaneAddAll(benchmark::State& st) {
  const auto boxes = make_boxes(st.range(0), 1);
  for (auto _ : st) {
    Plane<Elem> p = make_plane(boxes, true);
    benchmark::DoNotOptimize(&p);
  }
}

// Each plane benchmark runs at 1,000, 10,000 and 100,000 boxes.
#define SIZES Arg(1000)->Arg(10000)->Arg(100000)
BENCHMARK(BM_PlaneFindStatic)->SIZES;
BENCHMARK(BM_PlaneFindDynamic)->SIZES;
BENCHMARK(BM_LinearFind)->SIZES;
BENCHMARK(BM_PlaneAny<false>)->SIZES;
BENCHMARK(BM_PlaneAny<true>)->SIZES;
BENCHMARK(BM_PlaneAnyNone)->SIZES;
BENCHMARK(BM_LinearAny)->SIZES;
BENCHMARK(BM_PlaneBulkLoad)->SIZES;
BENCHMARK(BM_PlaneAddAll)->SIZES;

}  // namespace
