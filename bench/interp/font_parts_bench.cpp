// Loading N fonts that name one part of M entries by reference, each font
// on a page of its own, as the interpreter loads each page's resources:
//   SymbolEncoding     Type 1 fonts /BaseFont /Symbol naming one encoding
//                      dictionary whose /Differences hold M code and name
//                      pairs, half of the names no glyph rule knows
//   LatinDifferences   Helvetica fonts, each with an encoding dictionary of
//                      its own naming one /Differences array of M entries
//   Type0Descendant    Type0 fonts naming one descendant whose /W lists M
//                      widths
//   SimpleWidths       TrueType fonts naming one /Widths array of M widths
//                      (a font reads 65,536 of them at most)
// The document reads a shared part once, so the cost grows as N + M, not
// N x M. Each shape runs twice: over N fonts at M = 30,000 (the fit is
// over N), and over M entries at N = 1,000 (the fit is over M). Both grow
// linearly, from the one reading of the part: a fit through the origin
// leaves that reading in its RMS.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "document/document.h"
#include "interp/resources.h"
#include "pdf_file.h"

namespace vantrel::interp {
namespace {

enum class Shape { SymbolEncoding, LatinDifferences, Type0Descendant, SimpleWidths };

constexpr std::uint32_t kFirstPage = 100;

std::string differences(std::int64_t entries) {
  std::string out = "[";
  for (std::int64_t i = 0; i < entries / 2; ++i) out += i % 2 ? "65 /zz " : "65 /bullet ";
  return out + "]";
}

std::string build_file(Shape shape, std::int64_t fonts, std::int64_t entries) {
  std::map<std::uint32_t, std::string> objs;
  objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  std::string font;
  switch (shape) {
    case Shape::SymbolEncoding:
      objs[9] = "<< /Differences " + differences(entries) + " >>";
      font = "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding 9 0 R >>";
      break;
    case Shape::LatinDifferences:
      objs[9] = differences(entries);
      font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences 9 0 R >> >>";
      break;
    case Shape::Type0Descendant: {
      std::string w = "[0 [";
      for (std::int64_t i = 0; i < entries; ++i) w += i % 2 ? "500 " : "620 ";
      objs[9] = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Shared /W " + w + "]] >>";
      font = "<< /Type /Font /Subtype /Type0 /BaseFont /Shared /Encoding /Identity-H /DescendantFonts [9 0 R] >>";
      break;
    }
    case Shape::SimpleWidths: {
      std::string w = "[";
      for (std::int64_t i = 0; i < entries; ++i) w += i % 2 ? "500 " : "620 ";
      objs[9] = w + "]";
      font = "<< /Type /Font /Subtype /TrueType /BaseFont /Plain /FirstChar 0 /Widths 9 0 R >>";
      break;
    }
  }
  std::string kids;
  for (std::int64_t p = 0; p < fonts; ++p) {
    const auto page = static_cast<std::uint32_t>(kFirstPage + 2 * p);
    kids += std::to_string(page) + " 0 R ";
    objs[page] = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 " + std::to_string(page + 1) +
                 " 0 R >> >> >>";
    objs[page + 1] = font;
  }
  objs[2] = "<< /Type /Pages /Count " + std::to_string(fonts) + " /Kids [" + kids + "] >>";
  return bench::pdf_file(objs);
}

// range(0) fonts, range(1) entries; `grows` names the one the fit is over.
void run(benchmark::State& state, Shape shape, int grows) {
  const std::int64_t fonts = state.range(0), entries = state.range(1);
  const std::string file = build_file(shape, fonts, entries);
  std::size_t loaded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A document of its own each time: nothing read before is kept.
    auto doc = document::PDFDocument::new_with_cache(file, "", 1024);
    std::vector<model::Dict> pages;
    for (std::int64_t p = 0; p < fonts; ++p)
      pages.push_back(doc->getobj(static_cast<std::uint32_t>(kFirstPage + 2 * p)).as_dict().find("Resources")->second.as_dict());
    state.ResumeTiming();
    for (const model::Dict& res : pages) loaded += init_resources(res, doc.get()).fontmap.size();
    state.PauseTiming();
    doc.reset();  // its teardown is not what is measured
    state.ResumeTiming();
  }
  if (loaded != static_cast<std::size_t>(fonts) * state.iterations()) state.SkipWithError("a font did not load");
  state.SetComplexityN(state.range(grows));
  state.counters["fonts/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * fonts), benchmark::Counter::kIsRate);
}

void over_fonts(benchmark::internal::Benchmark* b) {
  for (std::int64_t fonts : {250, 500, 1000, 2000, 4000}) b->Args({fonts, 30000});
  b->ArgNames({"fonts", "entries"})->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void over_entries(benchmark::internal::Benchmark* b) {
  for (std::int64_t entries : {1000, 3000, 10000, 30000, 100000}) b->Args({1000, entries});
  b->ArgNames({"fonts", "entries"})->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void BM_SharedPart_SymbolEncoding_Fonts(benchmark::State& state) { run(state, Shape::SymbolEncoding, 0); }
void BM_SharedPart_SymbolEncoding_Entries(benchmark::State& state) { run(state, Shape::SymbolEncoding, 1); }
void BM_SharedPart_LatinDifferences_Fonts(benchmark::State& state) { run(state, Shape::LatinDifferences, 0); }
void BM_SharedPart_LatinDifferences_Entries(benchmark::State& state) { run(state, Shape::LatinDifferences, 1); }
void BM_SharedPart_Type0Descendant_Fonts(benchmark::State& state) { run(state, Shape::Type0Descendant, 0); }
void BM_SharedPart_Type0Descendant_Entries(benchmark::State& state) { run(state, Shape::Type0Descendant, 1); }

void BM_SharedPart_SimpleWidths_Fonts(benchmark::State& state) { run(state, Shape::SimpleWidths, 0); }
void BM_SharedPart_SimpleWidths_Entries(benchmark::State& state) { run(state, Shape::SimpleWidths, 1); }

BENCHMARK(BM_SharedPart_SymbolEncoding_Fonts)->Apply(over_fonts);
BENCHMARK(BM_SharedPart_SymbolEncoding_Entries)->Apply(over_entries);
BENCHMARK(BM_SharedPart_LatinDifferences_Fonts)->Apply(over_fonts);
BENCHMARK(BM_SharedPart_LatinDifferences_Entries)->Apply(over_entries);
BENCHMARK(BM_SharedPart_Type0Descendant_Fonts)->Apply(over_fonts);
BENCHMARK(BM_SharedPart_Type0Descendant_Entries)->Apply(over_entries);
BENCHMARK(BM_SharedPart_SimpleWidths_Fonts)->Apply(over_fonts);
BENCHMARK(BM_SharedPart_SimpleWidths_Entries)->Apply(over_entries);

}  // namespace
}  // namespace vantrel::interp
