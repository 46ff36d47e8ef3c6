/*
 * Times three matrix routines on fixed inputs: applying a matrix to a point, multiplying two
 * matrices, and applying one to a rectangle. Each loop passes inputs and result through
 * DoNotOptimize, so the compiler can neither fold the call into a constant nor drop it as unused.
 */
#include <benchmark/benchmark.h>

#include "utils/matrix.h"

namespace {

using namespace vantrel::utils;

void BM_ApplyMatrixPt(benchmark::State& st) {
  Matrix m{1.5, 0.25, -0.5, 2.0, 10.0, 20.0};
  Point p{3.0, 4.0};
  for (auto _ : st) {
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(p);
    Point r = apply_matrix_pt(m, p);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ApplyMatrixPt);

void BM_MultMatrix(benchmark::State& st) {
  Matrix m1{1.5, 0.25, -0.5, 2.0, 10.0, 20.0}, m0{0.0, 1.0, -1.0, 0.0, 5.0, 6.0};
  for (auto _ : st) {
    benchmark::DoNotOptimize(m1);
    benchmark::DoNotOptimize(m0);
    Matrix r = mult_matrix(m1, m0);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MultMatrix);

void BM_ApplyMatrixRect(benchmark::State& st) {
  Matrix m{0.0, 1.0, -1.0, 0.0, 5.0, 6.0};
  Rect r{1, 2, 3, 4};
  for (auto _ : st) {
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(r);
    Rect out = apply_matrix_rect(m, r);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ApplyMatrixRect);

}  // namespace
