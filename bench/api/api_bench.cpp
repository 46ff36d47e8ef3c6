// Whole-document extraction: text of GeoTopo-komprimiert.pdf (117 pages)
// and of every corpus file at 1, 2, 4 and all threads (the document opened
// from its memory-mapped file in every iteration, as a caller would), the
// page list, and the time until the page stream hands out its first page.
// The CPU column is the whole process's CPU time (every worker), which on a
// busy shared machine moves far less than the wall time.
// Counters: pages/s, and the process's peak resident set so far (run one
// benchmark per process for a peak of its own; bench/python/
// bench_extract_text.py does that and compares with pdfminer.six).
//
// With VANTREL_DUMP_TEXT_DIR set, BM_DumpCorpusText writes every corpus
// file's text there as <file name>.txt, for output comparisons.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/high_level.h"
#include "api/options.h"
#include "document/document.h"
#include "error/error.h"
#include "model/shared_bytes.h"

namespace {

using namespace vantrel;
namespace fs = std::filesystem;

fs::path corpus_dir() {
  if (const char* env = std::getenv("VANTREL_CORPUS")) return env;
  return VANTREL_CORPUS_DIR;
}

const std::vector<fs::path>& corpus_files() {
  static const std::vector<fs::path> files = [] {
    std::vector<fs::path> out;
    if (fs::exists(corpus_dir()))
      for (const auto& e : fs::recursive_directory_iterator(corpus_dir()))
        if (e.is_regular_file() && e.path().extension() == ".pdf") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }();
  return files;
}

fs::path geotopo() {
  for (const auto& p : corpus_files())
    if (p.filename() == "GeoTopo-komprimiert.pdf") return p;
  return {};
}

double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::size_t thread_arg(const benchmark::State& state) {
  return state.range(0) == 0 ? api::default_thread_count() : static_cast<std::size_t>(state.range(0));
}

// Text of one file, opened as the path functions open it; 0 pages when the
// file cannot be opened or read (counted as failures).
std::size_t text_of(const fs::path& p, std::size_t threads, std::string* out = nullptr) {
  try {
    auto doc = document::PDFDocument::new_from_mmap_with_cache(model::map_file(p.string()), "", 1024);
    const std::string text = api::high_level::extract_text_with_document(doc, {}, threads);
    if (out) *out = text;
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\f'));
  } catch (const PdfError&) {
    return 0;
  }
}

void report(benchmark::State& state, std::size_t pages) {
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["threads"] = static_cast<double>(thread_arg(state));
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

void BM_ExtractTextGeoTopo(benchmark::State& state) {
  const fs::path p = geotopo();
  if (p.empty()) return state.SkipWithError("GeoTopo-komprimiert.pdf not in the corpus");
  std::size_t pages = 0;
  for (auto _ : state) pages += text_of(p, thread_arg(state));
  report(state, pages);
}
BENCHMARK(BM_ExtractTextGeoTopo)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A long document for parallel scaling: VANTREL_BOOK names it (bench/python/
// bench_extract_text.py makes GeoTopo ten times over with qpdf, 1,170 pages).
void BM_ExtractTextBook(benchmark::State& state) {
  const char* book = std::getenv("VANTREL_BOOK");
  if (!book || !fs::exists(book)) return state.SkipWithError("VANTREL_BOOK not set or missing");
  std::size_t pages = 0;
  for (auto _ : state) pages += text_of(book, thread_arg(state));
  report(state, pages);
}
BENCHMARK(BM_ExtractTextBook)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ExtractTextCorpus(benchmark::State& state) {
  if (corpus_files().empty()) return state.SkipWithError("no corpus");
  std::size_t pages = 0;
  for (auto _ : state)
    for (const auto& p : corpus_files()) pages += text_of(p, thread_arg(state));
  report(state, pages);
}
BENCHMARK(BM_ExtractTextCorpus)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ExtractPagesGeoTopo(benchmark::State& state) {
  const fs::path p = geotopo();
  if (p.empty()) return state.SkipWithError("GeoTopo-komprimiert.pdf not in the corpus");
  std::size_t pages = 0;
  for (auto _ : state) {
    auto doc = document::PDFDocument::new_from_mmap_with_cache(model::map_file(p.string()), "", 1024);
    pages += api::high_level::extract_pages_with_document(doc, {}, thread_arg(state)).size();
  }
  report(state, pages);
}
BENCHMARK(BM_ExtractPagesGeoTopo)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the bytes to the first page in hand (header check, parse, pool,
// first page); the rest of the stream is dropped untimed.
void BM_StreamFirstPageGeoTopo(benchmark::State& state) {
  const fs::path p = geotopo();
  if (p.empty()) return state.SkipWithError("GeoTopo-komprimiert.pdf not in the corpus");
  const model::SharedBytes bytes = model::map_file(p.string());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    api::PageStream s = api::high_level::extract_pages_stream(bytes, std::nullopt, thread_arg(state));
    auto first = s.next();
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(first);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["threads"] = static_cast<double>(thread_arg(state));
}
BENCHMARK(BM_StreamFirstPageGeoTopo)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_DumpCorpusText(benchmark::State& state) {
  const fs::path dir = std::getenv("VANTREL_DUMP_TEXT_DIR");
  fs::create_directories(dir);
  for (auto _ : state) {
    for (const auto& p : corpus_files()) {
      std::string text;
      if (text_of(p, api::default_thread_count(), &text) == 0 && text.empty()) continue;
      std::ofstream(dir / (p.filename().string() + ".txt"), std::ios::binary) << text;
    }
  }
}
const bool dump_registered = [] {
  if (std::getenv("VANTREL_DUMP_TEXT_DIR"))
    benchmark::RegisterBenchmark("BM_DumpCorpusText", BM_DumpCorpusText)->Iterations(1)->Unit(benchmark::kSecond);
  return true;
}();

}  // namespace
