// What recovery costs on a damaged file with no table, no trailer and no
// /Root whose every object opens a literal string that never closes: the
// search for a catalog among object streams, and the index of object
// streams that a missing object asks for. Each reads every scanned header
// once, within its span, so the time grows with the file's bytes (compare
// the three sizes).
#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>

#include "document/document.h"
#include "error/error.h"
#include "model/shared_bytes.h"

namespace vantrel::document {
namespace {

// About `size` bytes of objects whose strings never close, after `head`.
model::SharedBytes unclosed_strings(std::size_t size, const std::string& head) {
  std::string out = "%PDF-1.7\n" + head;
  for (unsigned n = 2; out.size() < size; ++n)
    out += std::to_string(n) + " 0 obj\n<< /Type /Annot /V (a string that never closes, the word stream in it\nendobj\n";
  return model::SharedBytes::from_string(std::move(out));
}

// Opening fails (no catalog anywhere) after the search among object streams.
void BM_OpenUnclosedStrings(benchmark::State& state) {
  const model::SharedBytes bytes = unclosed_strings(static_cast<std::size_t>(state.range(0)) << 10, "");
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(PDFDocument::new_from_bytes_with_cache(bytes, "", 1024));
    } catch (const PdfError&) {
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_OpenUnclosedStrings)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// A catalog first, then the same objects: a missing object builds the index
// of object streams.
void BM_MissingObjectAmongUnclosedStrings(benchmark::State& state) {
  const model::SharedBytes bytes = unclosed_strings(static_cast<std::size_t>(state.range(0)) << 10,
                                                    "1 0 obj\n<< /Type /Catalog >>\nendobj\n");
  for (auto _ : state) {
    auto doc = PDFDocument::new_from_bytes_with_cache(bytes, "", 1024);
    try {
      benchmark::DoNotOptimize(doc->getobj(0x7FFFFFFF));
    } catch (const PdfError&) {
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MissingObjectAmongUnclosedStrings)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::document
