// What recovery costs on a damaged file with no table, no trailer and no
// /Root whose every object opens a literal string that never closes: the
// search for a catalog among object streams, and the index of object
// streams that a missing object asks for. Each reads every scanned header
// once, within its span, so the time grows with the file's bytes (compare
// the three sizes). And streams whose /Length lands in one long run of
// blanks, against the same lengths landing in a comment line.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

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

// `parts` small streams whose /Length lands in the middle of the data of a
// last stream, `run` bytes of blanks (or, with `comment`, a comment line of
// as many bytes), with a classic table.
model::SharedBytes lengths_into_one_run(std::size_t parts, std::size_t run, bool comment) {
  const std::string data = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets{0};
  std::vector<std::size_t> length_at;  // where each part's eight-digit /Length is written
  std::vector<std::size_t> starts;     // where each part's data start
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size() - 1) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog >>");
  for (std::size_t k = 0; k < parts; ++k) {
    object("<< /Length 00000000 >>\nstream\n" + data + "\nendstream");
    length_at.push_back(out.rfind("/Length ") + 8);
    starts.push_back(out.rfind("stream\n" + data) + 7);
  }
  object("<< /Length " + std::to_string(run) + " >>\nstream\n" +
         (comment ? "%" + std::string(run - 1, 'x') : std::string(run, ' ')) + "\nendstream");
  const std::size_t middle = out.rfind("\nendstream") - run / 2;
  char digits[16];
  for (std::size_t k = 0; k < parts; ++k) {
    std::snprintf(digits, sizeof digits, "%08zu", middle - starts[k]);
    out.replace(length_at[k], 8, digits);
  }
  const std::size_t xref_at = out.size();
  out += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
  for (std::size_t k = 1; k < offsets.size(); ++k) {
    std::snprintf(digits, sizeof digits, "%010zu", offsets[k]);
    out += std::string(digits) + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref_at) + "\n%%EOF\n";
  return model::SharedBytes::from_string(std::move(out));
}

// Every part fetched: each decides whether its length stands. Arguments:
// the run in KiB (a part for each KiB), and 1 for the comment line.
void BM_LengthsIntoOneRun(benchmark::State& state) {
  const auto kib = static_cast<std::size_t>(state.range(0));
  const model::SharedBytes bytes = lengths_into_one_run(kib, kib << 10, state.range(1) != 0);
  for (auto _ : state) {
    auto doc = PDFDocument::new_from_bytes_with_cache(bytes, "", 0);
    std::size_t sum = 0;
    for (std::uint32_t k = 2; k < kib + 2; ++k) sum += doc->getobj(k).as_stream().get_rawdata().size();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LengthsIntoOneRun)
    ->ArgsProduct({{1200, 2400, 4800}, {0, 1}})
    ->ArgNames({"kib", "comment"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::document
