// The layout devices: glyphs placed per second on a dense text page (the
// text path alone, the aggregator with materialisation, and a real corpus
// page through the interpreter), and painted paths per segment by shape.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "arena/page_arena.h"
#include "document/document.h"
#include "document/page.h"
#include "document/page_index.h"
#include "font/pdf_font.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"
#include "model/shared_bytes.h"

namespace {

using namespace vantrel;
using interp::PathSegment;
using interp::PDFTextSeqItem;

// Helvetica with WinAnsiEncoding, built straight from a dictionary; one font is shared by every
// line and every iteration.
std::shared_ptr<const font::PDFCIDFont> helvetica() {
  model::Dict d;
  d.emplace("Subtype", model::PDFObject::name("Type1"));
  d.emplace("BaseFont", model::PDFObject::name("Helvetica"));
  d.emplace("Encoding", model::PDFObject::name("WinAnsiEncoding"));
  return std::make_shared<const font::PDFCIDFont>(font::PDFCIDFont::create(d, std::nullopt));
}

// One line of 100 glyphs as a TJ with a kerning number every 10 glyphs.
std::vector<PDFTextSeqItem> dense_line() {
  static const std::string words = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                                   "incididunt ut labore et dolore magna aliqua.";
  std::vector<PDFTextSeqItem> seq;
  for (int i = 0; i < 10; ++i) {
    // Ten slices of 10 characters from offsets 0 to 90; the sentence is longer than 100
    // characters, so each slice is full, giving 100 glyphs.
    seq.push_back(PDFTextSeqItem::bytes(words.substr(static_cast<std::size_t>(i) * 10, 10)));
    // A TJ adjustment of -12 thousandths of text space after each slice, the last one included.
    seq.push_back(PDFTextSeqItem::number(-12));
  }
  return seq;
}

constexpr int kLines = 100;
// kLines × kGlyphsPerLine = 10,000 glyphs per page, the count the glyphs/s counters use; it must
// match dense_line's 10 slices of 10.
constexpr int kGlyphsPerLine = 100;

// Works with any device that offers begin_page, set_ctm, render_string and end_page.
template <class Device>
void show_page(Device& dev, const std::shared_ptr<const font::PDFCIDFont>& font,
               const std::vector<PDFTextSeqItem>& line) {
  model::PDFGraphicState gs;
  model::PDFTextState ts;
  ts.font = font;
  ts.fontsize = 7;
  dev.begin_page(0, {0, 0, 612, 792}, utils::MATRIX_IDENTITY);
  dev.set_ctm(utils::MATRIX_IDENTITY);
  for (int l = 0; l < kLines; ++l) {
    ts.matrix = {1, 0, 0, 1, 20, 780.0 - 7.5 * l};
    ts.linematrix = {0, 0};
    dev.render_string(ts, line, gs.ncs, gs);
  }
  dev.end_page(0);
}

// The text path into the arena (what the table pass pays).
void BM_DenseTextCollector(benchmark::State& state) {
  const auto font = helvetica();
  const auto line = dense_line();
  arena::PageArena arena;
  for (auto _ : state) {
    // Reset before the device is built, so each page reuses the arena's memory; the previous
    // page's result is no longer held.
    arena.reset();
    layout::PDFTableCollector dev(std::nullopt, 1, arena);
    show_page(dev, font, line);
    auto page = dev.take_result();
    benchmark::DoNotOptimize(page);
  }
  // kIsIterationInvariantRate multiplies by the iteration count and divides by time, so a fixed
  // 10,000 per page becomes glyphs per second.
  state.counters["glyphs/s"] =
      benchmark::Counter(double(kLines * kGlyphsPerLine), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DenseTextCollector)->Unit(benchmark::kMicrosecond);

// The same plus materialisation into an LTPage (no analysis).
void BM_DenseTextAggregator(benchmark::State& state) {
  const auto font = helvetica();
  const auto line = dense_line();
  arena::PageArena arena;
  for (auto _ : state) {
    arena.reset();
    layout::PDFPageAggregator dev(std::nullopt, 1, arena);
    show_page(dev, font, line);
    benchmark::DoNotOptimize(dev.get_result());
  }
  state.counters["glyphs/s"] =
      benchmark::Counter(double(kLines * kGlyphsPerLine), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DenseTextAggregator)->Unit(benchmark::kMicrosecond);

// Paths of one shape, 1,000 per page; the counter is painted segments.
std::vector<PathSegment> shape_path(int kind, double x) {
  using M = PathSegment::MoveTo;
  using L = PathSegment::LineTo;
  using C = PathSegment::CurveTo;
  using H = PathSegment::ClosePath;
  switch (kind) {
    case 0:  // a line
      return {M{x, 0}, L{x, 100}};
    case 1:  // a rectangle (re)
      return {M{x, 0}, L{x + 5, 0}, L{x + 5, 5}, L{x, 5}, H{}};
    case 2:  // a curve of 8 Beziers
    {
      std::vector<PathSegment> p{M{x, 0}};
      for (int i = 0; i < 8; ++i) p.push_back(C{x + i, 1, x + i, 2, x + i + 1, 0});
      p.push_back(H{});
      return p;
    }
    default:  // a grid: 50 rectangles in one path
    {
      std::vector<PathSegment> p;
      for (int i = 0; i < 50; ++i) {
        // Rows 10 units apart with 5-unit squares leave a 5-unit gap between them; y runs from 0
        // to 495.
        const double y = 10.0 * i;
        p.insert(p.end(), {M{x, y}, L{x + 5, y}, L{x + 5, y + 5}, L{x, y + 5}, H{}});
      }
      return p;
    }
  }
}

void BM_PaintPath(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  std::vector<std::vector<PathSegment>> paths;
  std::size_t segments = 0;
  for (int i = 0; i < 1000; ++i) {
    // x advances 0.5 per path, from 0 to 499.5. segments is the per-page total: 5,000 for rect.
    paths.push_back(shape_path(kind, i * 0.5));
    segments += paths.back().size();
  }
  arena::PageArena arena;
  model::PDFGraphicState gs;
  for (auto _ : state) {
    arena.reset();
    layout::PDFTableCollector dev(std::nullopt, 1, arena);
    dev.begin_page(0, {0, 0, 612, 792}, utils::MATRIX_IDENTITY);
    // One translation by (10, 10) for every path.
    dev.set_ctm({1, 0, 0, 1, 10, 10});
    for (const auto& p : paths) dev.paint_path(gs, true, false, false, p);
    dev.end_page(0);
    benchmark::DoNotOptimize(dev.take_result());
  }
  static const char* names[] = {"line", "rect", "curve", "grid"};
  state.SetLabel(names[kind]);
  state.counters["segments/s"] =
      benchmark::Counter(double(segments), benchmark::Counter::kIsIterationInvariantRate);
  // The inverse of segments/s: time per painted segment.
  state.counters["ns/segment"] = benchmark::Counter(double(segments), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaintPath)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The densest text page of the sample corpus through the interpreter: the
// aggregator against a device that records nothing.
struct CorpusPage {
  // Kept alive with the page, which is interpreted against it.
  std::shared_ptr<document::PDFDocument> doc;
  std::unique_ptr<document::PDFPage> page;
  // Stays 0, with page null, when nothing was found.
  std::size_t chars = 0;
};

std::filesystem::path corpus_dir() {
  if (const char* env = std::getenv("VANTREL_CORPUS")) return env;
  return VANTREL_CORPUS_DIR;
}

// An iterative depth-first walk with an explicit stack. Only LTFigure items are opened, so
// characters held by any other kind of item are not counted.
std::size_t count_chars(const std::vector<layout::LTItem>& items) {
  std::size_t n = 0;
  std::vector<const std::vector<layout::LTItem>*> work{&items};
  while (!work.empty()) {
    const auto* list = work.back();
    work.pop_back();
    for (const auto& it : *list) {
      if (std::holds_alternative<layout::LTChar>(it)) ++n;
      if (auto* f = std::get_if<layout::Owned<layout::LTFigure>>(&it)) work.push_back(&(*f)->container.items);
    }
  }
  return n;
}

const CorpusPage& densest_page() {
  // Runs once: every page of every corpus PDF goes through the aggregator, and the page with the
  // most characters is kept. The comparison is strict, so the first of equal pages wins, and
  // directory iteration order is unspecified.
  static CorpusPage best = [] {
    CorpusPage out;
    namespace fs = std::filesystem;
    // Without a corpus this returns an empty CorpusPage, which makes both benchmarks skip.
    if (!fs::exists(corpus_dir())) return out;
    arena::PageArena arena;
    for (const auto& e : fs::recursive_directory_iterator(corpus_dir())) {
      if (!e.is_regular_file() || e.path().extension() != ".pdf") continue;
      try {
        auto doc = document::PDFDocument::new_from_mmap_with_cache(model::map_file(e.path().string()), "", 1024);
        for (std::size_t i = 0; i < doc->page_index().len(); ++i) {
          auto page = std::make_unique<document::PDFPage>(document::PDFPage::get_page_by_index(*doc, i));
          arena.reset();
          layout::PDFPageAggregator dev(std::nullopt, 1, arena);
          auto rm = interp::PDFResourceManager::with_caching(true);
          interp::PDFPageInterpreter in(rm, dev);
          in.process_page(*page, doc);
          const std::size_t n = count_chars(dev.get_result().iter());
          // The shared document pointer is copied in, so the document outlives the loop.
          if (n > out.chars) out = CorpusPage{doc, std::move(page), n};
        }
      } catch (const std::exception&) {
      }
    }
    return out;
  }();
  return best;
}

// The device is the only difference: the same page and a caching manager in both cases, so the gap
// between the two runs is the aggregator's cost.
template <bool kAggregate>
void BM_CorpusDensestPage(benchmark::State& state) {
  const CorpusPage& cp = densest_page();
  if (!cp.page) {
    state.SkipWithError("no corpus");
    return;
  }
  arena::PageArena arena;
  for (auto _ : state) {
    auto rm = interp::PDFResourceManager::with_caching(true);
    if constexpr (kAggregate) {
      arena.reset();
      layout::PDFPageAggregator dev(std::nullopt, 1, arena);
      interp::PDFPageInterpreter in(rm, dev);
      in.process_page(*cp.page, cp.doc);
      benchmark::DoNotOptimize(dev.get_result());
    } else {
      interp::PDFNullDevice dev;
      interp::PDFPageInterpreter in(rm, dev);
      in.process_page(*cp.page, cp.doc);
    }
  }
  // cp.chars was counted once during the search and is treated as constant for each iteration.
  state.counters["glyphs/s"] = benchmark::Counter(double(cp.chars), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["glyphs"] = double(cp.chars);
}
// Name replaces the generated template name with a readable one.
BENCHMARK(BM_CorpusDensestPage<false>)->Name("BM_CorpusDensestPage/null_device")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusDensestPage<true>)->Name("BM_CorpusDensestPage/aggregator")->Unit(benchmark::kMillisecond);

}  // namespace
