// The page arena and the output-ordering step: recording a page into a
// warm arena (with allocations per page), materialising a page of 100,000
// characters, and reordering Latin and Arabic lines for output.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "arena/page_arena.h"
#include "layout/bidi.h"
#include "layout/materialize.h"
#include "../../tests/core/counting_new.h"

namespace {

using namespace vantrel;
using namespace vantrel::arena;

// Returns 54 code texts, the 52 ASCII letters plus two further strings. The vector is allocated
// once on first call and never destroyed, so the returned reference stays valid for every
// benchmark in the process.
const std::vector<std::string>& glyph_texts() {
  static const auto* v = [] {
    auto* out = new std::vector<std::string>;
    for (char c = 'a'; c <= 'z'; ++c) out->push_back(std::string(1, c));
    for (char c = 'A'; c <= 'Z'; ++c) out->push_back(std::string(1, c));
    out->push_back("\u00E9");
    out->push_back("fi");
    return out;
  }();
  return *v;
}

// A text page as the text renderer records it: per-code text interned once,
// two fonts, three colours, a figure every 1,000 glyphs.
void record_page(PageArena& arena, ArenaPage& page, std::size_t chars, const std::shared_ptr<const void>& font) {
  ArenaContext ctx = arena.context();
  const std::uint32_t fslot = ctx.font_slot(font);
  const auto& texts = glyph_texts();
  const double colours[][3] = {{0, 0, 0}, {0.2, 0.2, 0.2}, {0, 0, 1}};
  ArenaList<ArenaItem>* list = &page.items;
  double x = 0, y = 780;
  for (std::size_t i = 0; i < chars; ++i) {
    // 7 and 54 share no factor, so codes step 0, 7, 14, ... and cover all 54 texts before
    // repeating; i = 8 gives 56 % 54 = 2, the text "c".
    const std::uint32_t code = static_cast<std::uint32_t>(i * 7 % texts.size());
    ArenaChar c;
    c.bbox = {x, y, x + 5, y + 10};
    c.text = ctx.intern_code_text(fslot, code, [&] { return std::string_view(texts[code]); });
    // Every 16th character (i = 0, 16, 32, ...) gets the bold name; all others get the regular
    // one.
    c.fontname = ctx.intern(i % 16 ? "ABCDEF+Minion-Regular" : "ABCDEF+Minion-Bold");
    c.size = 10;
    c.adv = 5;
    c.matrix = {10, 0, 0, 10, x, y};
    c.ncolor = ctx.intern_color(colours[i % 3]);
    c.scolor = ctx.intern_color(colours[0]);
    list->push_back(c);
    x += 5;
    // Characters sit at x = 0, 5, ..., 600, so each line holds 121 of them before the wrap moves
    // down 12 units.
    if (x > 600) {
      x = 0;
      y -= 12;
    }
    // After characters 999, 1999, ... a figure is appended at page level, and list then points
    // into it, so the next 1,000 characters land inside that figure. Resetting list to page.items
    // first keeps figures from nesting inside one another.
    if (i % 1000 == 999) {
      list = &page.items;
      list->push_back(ArenaFigure(ctx.intern("Fm1"), {0, 0, 100, 100}, utils::MATRIX_IDENTITY, ctx.bump()));
      list = &std::get<ArenaFigure>(list->back()).items;
    }
  }
}

void BM_ArenaRecordPage(benchmark::State& state) {
  const auto chars = static_cast<std::size_t>(state.range(0));
  PageArena arena;
  const std::shared_ptr<const void> font = std::make_shared<int>(0);
  // Three recordings before timing let the arena reach its steady size, so the allocation count
  // below reflects only what a warm page costs.
  for (int warm = 0; warm < 3; ++warm) {
    arena.reset();
    ArenaPage page(1, {0, 0, 612, 792}, 0, arena.bump());
    record_page(arena, page, chars, font);
  }
  // g_allocations counts operator new calls across the binary; the growth over the timed loop,
  // divided by pages, gives allocations per page.
  const std::size_t before = g_allocations.load();
  std::size_t pages = 0;
  for (auto _ : state) {
    arena.reset();
    ArenaPage page(1, {0, 0, 612, 792}, 0, arena.bump());
    record_page(arena, page, chars, font);
    benchmark::DoNotOptimize(page.items.data());
    ++pages;
  }
  state.counters["allocs_per_page"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(pages);
  state.SetItemsProcessed(static_cast<std::int64_t>(pages * chars));
}
BENCHMARK(BM_ArenaRecordPage)->Arg(2000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Materialize(benchmark::State& state) {
  const auto chars = static_cast<std::size_t>(state.range(0));
  PageArena arena;
  const std::shared_ptr<const void> font = std::make_shared<int>(0);
  // The page is recorded once and only materialize runs in the loop, so allocs_per_char divides by
  // pages * chars, that is 100,000 characters per iteration.
  ArenaPage page(1, {0, 0, 612, 792}, 0, arena.bump());
  record_page(arena, page, chars, font);
  const std::size_t before = g_allocations.load();
  std::size_t pages = 0;
  for (auto _ : state) {
    layout::LTPage p = layout::materialize(page, arena);
    benchmark::DoNotOptimize(p.container.items.data());
    ++pages;
  }
  state.counters["allocs_per_char"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(pages * chars);
  state.SetItemsProcessed(static_cast<std::int64_t>(pages * chars));
}
BENCHMARK(BM_Materialize)->Arg(100000)->Unit(benchmark::kMillisecond);

// Repeats unit until the line reaches at least 80 bytes, then adds a newline; the 27-byte Latin
// unit gives 81 + 1 = 82 bytes. Length is counted in bytes, so multi-byte units give fewer
// characters per line. All count lines are identical.
std::vector<std::string> lines_of(const std::string& unit, std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string l;
    while (l.size() < 80) l += unit;
    l += "\n";
    out.push_back(l);
  }
  return out;
}

// with_forms selects reorder_text_for_output, which only the presentation-forms case uses; the
// other cases call reorder_text_per_line. bytes accumulates over every iteration, and items count
// lines per iteration.
void run_reorder(benchmark::State& state, const std::vector<std::string>& lines, bool with_forms) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& l : lines) {
      std::string r = with_forms ? layout::reorder_text_for_output(l) : layout::reorder_text_per_line(l);
      benchmark::DoNotOptimize(r.data());
      bytes += l.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}

void BM_ReorderLatin(benchmark::State& state) {
  static const auto lines = lines_of("The quick brown fox, 1234. ", 1000);
  run_reorder(state, lines, false);
}
BENCHMARK(BM_ReorderLatin);

void BM_ReorderArabic(benchmark::State& state) {
  // "Arabic text 2024" in logical order: letters, spaces and digits.
  static const auto lines = lines_of("\u0646\u0635 \u0639\u0631\u0628\u064A 2024 ", 1000);
  run_reorder(state, lines, false);
}
BENCHMARK(BM_ReorderArabic);

void BM_ReorderArabicPresentationForms(benchmark::State& state) {
  static const auto lines = lines_of("\uFEE7\uFEBC \uFECB\uFEAE\uFE91\uFEF2 \uFEFB ", 1000);
  run_reorder(state, lines, true);
}
BENCHMARK(BM_ReorderArabicPresentationForms);

void BM_ReorderCjk(benchmark::State& state) {
  static const auto lines = lines_of("\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002", 1000);
  run_reorder(state, lines, false);
}
BENCHMARK(BM_ReorderCjk);

void BM_ReorderMixedHebrewLatin(benchmark::State& state) {
  static const auto lines = lines_of("abc \u05D0\u05D1\u05D2 (12) def ", 1000);
  run_reorder(state, lines, false);
}
BENCHMARK(BM_ReorderMixedHebrewLatin);

}  // namespace
