// any_with_indices runs once per candidate pair in the text grouping and
// must not allocate; this file counts heap allocations to hold it to that.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "counting_new.h"
#include "utils/plane.h"

namespace {

struct Elem {
  std::array<double, 4> box;
  double x0() const { return box[0]; }
  double y0() const { return box[1]; }
  double x1() const { return box[2]; }
  double y1() const { return box[3]; }
};

TEST(PlaneAllocation, AnyWithIndicesAllocatesNothing) {
  vantrel::utils::Plane<Elem> p;
  std::vector<Elem> batch;
  for (int i = 0; i < 5000; ++i) batch.push_back(Elem{{i % 70 * 10.0, i / 70 * 10.0, i % 70 * 10.0 + 15, i / 70 * 10.0 + 15}});
  p.extend(batch);
  for (int i = 0; i < 500; ++i) p.add(Elem{{i * 1.5, i * 1.5, i * 1.5 + 20, i * 1.5 + 20}});
  long calls = 0;
  const std::size_t before = g_allocations.load();
  for (int k = 0; k < 200; ++k) {
    const double x = k * 3.5, y = k * 2.5;
    p.any_with_indices({x, y, x + 100, y + 100}, [&](std::size_t, const Elem&) { return ++calls, false; });
    p.any_with_indices({-1e9, -1e9, 1e9, 1e9}, [&](std::size_t, const Elem&) { return ++calls, false; });
  }
  EXPECT_EQ(g_allocations.load() - before, 0u);
  EXPECT_GT(calls, 200 * 5500);
}

}  // namespace
