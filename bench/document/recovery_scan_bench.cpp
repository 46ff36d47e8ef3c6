// The whole-file search for object headers, which runs on every file whose
// cross-reference data cannot be read: a file of objects with binary streams,
// and the inputs that make a search work hardest (long runs of numbers and
// white space, and "obj" everywhere without a header before it).
#include <cstdint>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "document/recovery.h"

namespace vantrel::document {
namespace {

constexpr std::size_t kSize = std::size_t{8} << 20;

// Objects as a writer lays them out: dictionaries, then a stream of random
// (compressed-looking) bytes in every other one.
std::string objects_file() {
  std::mt19937 rng(7);
  std::string out = "%PDF-1.7\n";
  for (unsigned id = 1; out.size() < kSize; ++id) {
    out += std::to_string(id) + " 0 obj\n<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(id + 1) +
           " 0 R /MediaBox [0 0 612 792] >>\n";
    if (id % 2 == 0) {
      const std::size_t n = 512 + rng() % 4096;
      out += "stream\n";
      for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(rng());
      out += "\nendstream\n";
    }
    out += "endobj\n";
  }
  out.resize(kSize);
  return out;
}

// Numbers and white space with no header among them.
std::string numbers() {
  std::mt19937 rng(7);
  std::string out;
  while (out.size() < kSize) {
    out += std::to_string(rng() % 100000);
    out += " \n\t"[rng() % 3];
  }
  out.resize(kSize);
  return out;
}

// "obj" everywhere, each after numbers but never a header (a letter follows,
// a number is missing, no white space before it), and runs of "o" and "j".
std::string near_misses() {
  std::string out;
  while (out.size() < kSize) out += "1 0 objx 12 obj 3 4obj objobj oooooooo jjjjjjjj ob bj ";
  out.resize(kSize);
  return out;
}

void run(benchmark::State& state, const std::string& data) {
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for_each_object_header(data, 0xFFFFFFFFu, [&](std::size_t at, std::uint32_t id, std::uint32_t gen) {
      sum += at + id + gen;
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_ObjectScanFile(benchmark::State& state) {
  static const std::string data = objects_file();
  run(state, data);
}
BENCHMARK(BM_ObjectScanFile)->Unit(benchmark::kMillisecond);

void BM_ObjectScanNumbers(benchmark::State& state) {
  static const std::string data = numbers();
  run(state, data);
}
BENCHMARK(BM_ObjectScanNumbers)->Unit(benchmark::kMillisecond);

void BM_ObjectScanNearMisses(benchmark::State& state) {
  static const std::string data = near_misses();
  run(state, data);
}
BENCHMARK(BM_ObjectScanNearMisses)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::document
