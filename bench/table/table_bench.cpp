// Table finding: the intersection sweep against the all-pairs test, the
// whole finder on a page of 10,000 edges, and on a real table page (the
// characters and edges pdfplumber read from it, tests/fixtures/tables).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "arena/page_arena.h"
#include "document/document.h"
#include "document/page.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"
#include "layout/table/finder.h"
#include "layout/table/intersections.h"
#include "layout/table/page_objects.h"
#include "../../tests/core/table/brute_force_intersections.h"
#include "../../tests/core/table/table_fixtures.h"

namespace {

using namespace vantrel;
using namespace vantrel::table;

// Short random rules on a letter page, half of each orientation.
std::vector<EdgeObj> random_edges(std::size_t n) {
  // The fixed seed gives every run the same edges, so the sweep and the brute force time the same
  // input. Odd i makes a vertical rule and even i a horizontal one, each 5 to 60 long, so n=1000
  // gives 500 of each.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> x(0, 612), y(0, 792), len(5, 60);
  std::vector<EdgeObj> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 2) {
      const double t = y(rng);
      out.push_back(v_edge(x(rng), t, t + len(rng)));
    } else {
      const double l = x(rng);
      out.push_back(h_edge(l, l + len(rng), y(rng)));
    }
  }
  return out;
}

void BM_Sweep(benchmark::State& state) {
  // Edges are built before the timed loop, so only the intersection pass is measured.
  const auto edges = random_edges(static_cast<std::size_t>(state.range(0)));
  std::size_t points = 0;
  for (auto _ : state) {
    // The two 3s are the same arguments BM_SweepBruteForce passes, so both compute with equal
    // settings.
    const auto r = edges_to_intersections(edges, 3, 3);
    // Only the last iteration's count is kept; the counter shows how many crossings the input
    // holds.
    points = r.intersections.size();
    benchmark::DoNotOptimize(r);
  }
  // Items are iterations × edge count, so the rate is edges per second. It uses the same formula
  // as the brute-force benchmark, so the two compare directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_Sweep)->Arg(1000)->Arg(10000);

void BM_SweepBruteForce(benchmark::State& state) {
  // One untimed sweep supplies the edge store. The all-pairs test then runs on exactly the edges
  // the sweep saw.
  const EdgeStore store = edges_to_intersections(random_edges(static_cast<std::size_t>(state.range(0))), 3, 3).store;
  for (auto _ : state) benchmark::DoNotOptimize(brute_force_intersections(store, 3, 3));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SweepBruteForce)->Arg(1000)->Arg(10000);

// 2,500 rectangle cells (50 x 50, 10,000 edges) with two characters each.
struct GridPage {
  arena::PageArena arena;
  std::vector<CharObj> chars;
  std::vector<EdgeObj> edges;
  PageGeometry geom;

  // Cells are 12 wide and 15 tall from (6,6), so the grid ends at x=6+12*50=606 and y=6+15*50=756,
  // inside 612×792. Each cell pushes its own four sides, so a line shared by neighbours appears
  // twice.
  GridPage() {
    geom.page_bbox = geom.mediabox = {0, 0, 612, 792};
    const arena::StringId a = arena.intern("a"), b = arena.intern("b");
    for (int r = 0; r < 50; ++r) {
      for (int c = 0; c < 50; ++c) {
        const double x0 = 6 + 12 * c, top = 6 + 15 * r;
        const BBox box{x0, top, x0 + 12, top + 15};
        edges.push_back(h_edge(box.x0, box.x1, box.top));
        edges.push_back(h_edge(box.x0, box.x1, box.bottom));
        edges.push_back(v_edge(box.x0, box.top, box.bottom));
        edges.push_back(v_edge(box.x1, box.top, box.bottom));
        // In a cell at x0, "a" spans x0+2..x0+6 and "b" spans x0+6..x0+10, both from top+3 to
        // top+11, so each stays inside its 12×15 cell.
        for (int k = 0; k < 2; ++k) {
          CharObj ch;
          ch.text = k ? b : a;
          ch.x0 = x0 + 2 + 4 * k;
          ch.x1 = ch.x0 + 4;
          ch.top = top + 3;
          ch.bottom = top + 11;
          // With a single page, doctop equals top.
          ch.doctop = ch.top;
          ch.width = 4;
          ch.height = 8;
          ch.size = 8;
          chars.push_back(ch);
        }
      }
    }
  }
};

void BM_FindTables10kEdges(benchmark::State& state) {
  GridPage p;
  TableSettings s;
  for (auto _ : state) benchmark::DoNotOptimize(extract_tables_from_objects(p.chars, p.edges, p.geom, s, p.arena));
}
BENCHMARK(BM_FindTables10kEdges)->Unit(benchmark::kMillisecond);

void BM_FindTables10kRandomEdges(benchmark::State& state) {
  arena::PageArena arena;
  PageGeometry g;
  g.page_bbox = g.mediabox = {0, 0, 612, 792};
  const auto edges = random_edges(10000);
  TableSettings s;
  // There are no characters, only scattered short rules. This measures the finder where few edges
  // can close into cells.
  for (auto _ : state) benchmark::DoNotOptimize(extract_tables_from_objects({}, edges, g, s, arena));
}
BENCHMARK(BM_FindTables10kRandomEdges)->Unit(benchmark::kMillisecond);

void real_page(benchmark::State& state, const char* name, bool layout) {
  arena::PageArena arena;
  TableDump dump;
  // The page is skipped, not failed, when its fixture file is absent, so the other benchmarks
  // still run.
  if (!load_table_dump(std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/tables/" + name, arena, dump)) {
    state.SkipWithError("fixture missing");
    return;
  }
  const std::vector<CharObj>& chars = dump.chars;
  const std::vector<EdgeObj>& edges = dump.edges;
  const PageGeometry& g = dump.geom;
  TableSettings s;
  // This is the only setting that differs between the layout and non-layout variants on the same
  // page, so their difference is its cost.
  s.text_settings.layout = layout;
  std::size_t tables = 0;
  for (auto _ : state) {
    const auto t = extract_tables_from_objects(chars, edges, g, s, arena);
    tables = t.size();
    benchmark::DoNotOptimize(t);
  }
  // The counters come from the last iteration, with the page's input sizes beside the table count.
  state.counters["tables"] = static_cast<double>(tables);
  state.counters["chars"] = static_cast<double>(chars.size());
  state.counters["edges"] = static_cast<double>(edges.size());
}

void BM_FindTablesRealPage(benchmark::State& state) {
  real_page(state, "corpus-issue-00352-asw-oct96-p41-p0.txt", false);
}
BENCHMARK(BM_FindTablesRealPage)->Unit(benchmark::kMicrosecond);

void BM_FindTablesRealPageLayout(benchmark::State& state) {
  real_page(state, "corpus-issue-00352-asw-oct96-p41-p0.txt", true);
}
BENCHMARK(BM_FindTablesRealPageLayout)->Unit(benchmark::kMicrosecond);

void BM_FindTablesRealPage2(benchmark::State& state) {
  real_page(state, "corpus-issue-598-cmap-other-fonts-p0.txt", false);
}
BENCHMARK(BM_FindTablesRealPage2)->Unit(benchmark::kMicrosecond);

// The whole table path of one real page: interpretation with the table
// collector, chars and edges from the arena, tables found.
void BM_TablePipelineRealPage(benchmark::State& state) {
  // The environment variable overrides the directory compiled in.
  const char* env = std::getenv("VANTREL_CORPUS_DIR");
  const std::string path = std::string(env ? env : VANTREL_CORPUS_DIR) +
                           "/pdfminer-samples/contrib/issue-00352-asw-oct96-p41.pdf";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    state.SkipWithError("corpus missing");
    return;
  }
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto doc = document::PDFDocument::new_with_cache(data, "", 1024);
  const auto page = document::PDFPage::get_page_by_index(*doc, 0);
  PageGeometry g;
  // Without a mediabox the geometry stays a 612×792 page. Otherwise its four coordinates go into
  // both page_bbox and mediabox.
  g.page_bbox = g.mediabox = {0, 0, 612, 792};
  if (page.mediabox) {
    for (int i = 0; i < 4; ++i) g.mediabox[i] = g.page_bbox[i] = (*page.mediabox)[i];
  }
  arena::PageArena arena;
  TableSettings s;
  for (auto _ : state) {
    // The arena is emptied at the start of each pass so recorded pages do not pile up. The
    // resource manager, collector and interpreter are rebuilt each pass, so setup is timed and no
    // cache carries over between iterations.
    arena.reset();
    auto rsrcmgr = interp::PDFResourceManager::with_caching(true);
    layout::PDFTableCollector collector(std::nullopt, 1, arena);
    interp::PDFPageInterpreter interpreter(rsrcmgr, collector);
    interpreter.process_page(page, doc);
    auto recorded = collector.take_result();
    // The chars and edges are not needed after the finder, so they are moved into it.
    auto [chars, edges] = collect_table_objects_from_arena(*recorded, g);
    benchmark::DoNotOptimize(extract_tables_from_objects(std::move(chars), std::move(edges), g, s, arena));
  }
}
BENCHMARK(BM_TablePipelineRealPage)->Unit(benchmark::kMicrosecond);

}  // namespace
