// After the first pages a page arena serves a page without taking memory
// from the system: interning, colours, bump lists and reset all reuse what
// they kept.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "arena/page_arena.h"
#include "counting_new.h"

namespace {

using namespace vantrel::arena;

// One page of characters in a few fonts and colours, with nested figures
// and images.
void record_page(PageArena& arena, const std::vector<std::string>& words,
                 const std::shared_ptr<const void>& font) {
  arena.reset();
  ArenaContext ctx = arena.context();
  ArenaPage page(1, {0, 0, 612, 792}, 0, ctx.bump());
  const std::uint32_t fslot = ctx.font_slot(font);
  const double colours[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  ArenaList<ArenaItem>* list = &page.items;
  for (int i = 0; i < 5000; ++i) {
    ArenaChar c;
    const auto& w = words[static_cast<std::size_t>(i) % words.size()];
    c.text = ctx.intern_code_text(fslot, static_cast<std::uint32_t>(i % 90), [&] { return std::string_view(w); });
    c.fontname = ctx.intern(i % 2 ? "ABCDEF+LongFontName-Bold" : "ABCDEF+LongFontName-Regular");
    c.ncolor = ctx.intern_color(colours[i % 3]);
    c.scolor = ctx.intern_color(colours[0]);
    c.tag = ctx.intern("Span");
    list->push_back(c);
    if (i % 500 == 0) {
      ArenaImage img;
      img.name = ctx.intern("Im" + std::to_string(i % 7));  // short: no heap string
      img.colorspace = ArenaList<StringId>(ctx.bump());
      img.colorspace.push_back(ctx.intern("DeviceRGB"));
      list->push_back(std::move(img));
      list->push_back(ArenaFigure(ctx.intern("Fm0"), {0, 0, 1, 1}, vantrel::utils::MATRIX_IDENTITY, ctx.bump()));
      list = &std::get<ArenaFigure>(list->back()).items;
    }
  }
}

TEST(ArenaAllocations, NonePerPageAfterWarmUp) {
  std::vector<std::string> words;
  for (int i = 0; i < 300; ++i) words.push_back("w" + std::to_string(i));
  const std::shared_ptr<const void> font = std::make_shared<int>(0);
  PageArena arena;
  for (int i = 0; i < 3; ++i) record_page(arena, words, font);
  const std::size_t before = g_allocations.load();
  for (int i = 0; i < 10; ++i) record_page(arena, words, font);
  EXPECT_EQ(g_allocations.load() - before, 0u);
}

}  // namespace
