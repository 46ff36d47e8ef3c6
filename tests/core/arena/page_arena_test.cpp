/*
 * Tests the per-page arena: interning strings and colours, the refusal of keys it never gave out,
 * the per-font cache of code text, and how reset clears all of it. String keys start at 1 and
 * colour keys at 0, and numbering starts again after reset. BumpAllocator tests show that rewind
 * keeps one block which can serve the same load again, and that blocks stop doubling for large
 * pages. The ArenaPage tests build figures nested tens of thousands deep to check that teardown
 * neither recurses nor allocates, and that it frees every list.
 */
#include "arena/page_arena.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory_resource>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace vantrel::arena;

TEST(PageArena, InternsStringsWithKeysFromOne) {
  PageArena a;
  // Keys come in order of first sight. A repeated string gets its old key, and the empty string
  // gets a key of its own.
  EXPECT_EQ(a.intern("a").value, 1u);
  EXPECT_EQ(a.intern("b").value, 2u);
  EXPECT_EQ(a.intern("a").value, 1u);
  EXPECT_EQ(a.intern("").value, 3u);
  EXPECT_EQ(a.resolve(StringId{2}), "b");
  EXPECT_EQ(a.resolve(StringId{3}), "");
  a.reset();
  // After reset the first new string gets key 1 again, and only that one string is counted.
  EXPECT_EQ(a.intern("b").value, 1u);
  EXPECT_EQ(a.string_count(), 1u);
}

TEST(PageArena, ManyStringsKeepTheirKeysAndBytes) {
  PageArena a;
  std::vector<std::string> texts;
  // The strings are "text-i" followed by i % 97 x's, so lengths vary up to 96 extra bytes.
  for (int i = 0; i < 20000; ++i) texts.push_back("text-" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x'));
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(a.intern(texts[i]).value, i + 1);
  // Views handed out earlier stay valid while the arena grows.
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(a.resolve(StringId{static_cast<std::uint32_t>(i + 1)}), texts[i]);
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(a.intern(texts[i]).value, i + 1);
  // Strings with embedded NULs are distinct by their bytes.
  const std::string nul("a\0b", 3);
  EXPECT_NE(a.intern(nul), a.intern("a"));
  EXPECT_EQ(a.resolve(a.intern(nul)), nul);
}

TEST(PageArena, ColoursAreTheSameOnlyBitForBit) {
  PageArena a;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> black{0, 0, 0}, neg{0, 0, -0.0}, gray{0.5}, empty{}, with_nan{nan},
      other_nan{-nan};
  // Colour keys start at 0 and are compared bit for bit: -0.0 is told apart from 0, NaNs of
  // opposite sign differ, and the same NaN matches itself.
  EXPECT_EQ(a.intern_color(black), 0u);
  EXPECT_EQ(a.intern_color(black), 0u);
  EXPECT_EQ(a.intern_color(neg), 1u);
  EXPECT_EQ(a.intern_color(gray), 2u);
  EXPECT_EQ(a.intern_color(empty), 3u);
  EXPECT_EQ(a.intern_color(empty), 3u);
  EXPECT_EQ(a.intern_color(with_nan), 4u);
  EXPECT_EQ(a.intern_color(with_nan), 4u);
  EXPECT_EQ(a.intern_color(other_nan), 5u);
  EXPECT_TRUE(std::signbit(a.color(1)[2]));
  EXPECT_EQ(a.color(3).size(), 0u);
  EXPECT_EQ(a.color(2)[0], 0.5);
  a.reset();
  EXPECT_EQ(a.color_count(), 0u);
  EXPECT_EQ(a.intern_color(gray), 0u);
}

TEST(PageArena, ForeignKeysAreRefused) {
  PageArena a;
  a.intern("x");
  // Key 0 and any key past the last one given out both throw.
  EXPECT_THROW(a.resolve(StringId{0}), std::out_of_range);
  EXPECT_THROW(a.resolve(StringId{2}), std::out_of_range);
  EXPECT_THROW(a.color(0), std::out_of_range);
  a.reset();
  // Keys from before a reset are refused afterwards.
  EXPECT_THROW(a.resolve(StringId{1}), std::out_of_range);
}

TEST(PageArena, ContextAndArenaAnswerAlikeThroughTheLookup) {
  PageArena a;
  ArenaContext ctx = a.context();
  // Interning through a context writes into the same arena, so the arena hands back the same key
  // for "font".
  const StringId k = ctx.intern("font");
  const ColorId c = ctx.intern_color(std::vector<double>{1, 2});
  for (const ArenaLookup* lk : {static_cast<const ArenaLookup*>(&a), static_cast<const ArenaLookup*>(&ctx)}) {
    EXPECT_EQ(lk->resolve(k), "font");
    EXPECT_EQ(lk->color(c).size(), 2u);
  }
  EXPECT_EQ(a.intern("font"), k);
}

TEST(PageArena, CodeTextIsCachedPerFontAndCode) {
  PageArena a;
  auto f1 = std::make_shared<int>(1);
  auto f2 = std::make_shared<int>(2);
  const std::uint32_t s1 = a.font_slot(f1), s2 = a.font_slot(f2);
  EXPECT_NE(s1, s2);
  EXPECT_EQ(a.font_slot(f1), s1);
  // A fresh slot holds key 0, meaning no text yet. Slots are separate per font, which is why s2
  // starts empty.
  EXPECT_EQ(a.code_text_slot(s1, 65).value, 0u);
  a.code_text_slot(s1, 65) = a.intern("A");
  EXPECT_EQ(a.resolve(a.code_text_slot(s1, 65)), "A");
  EXPECT_EQ(a.code_text_slot(s2, 65).value, 0u);
  int made = 0;
  auto make = [&made] {
    ++made;
    return std::string("(cid:66)");
  };
  ArenaContext ctx = a.context();
  // The maker runs only on the first miss. The second call finds the cached key, and `made` stays
  // 1.
  const StringId t = ctx.intern_code_text(s2, 66, make);
  EXPECT_EQ(ctx.intern_code_text(s2, 66, make), t);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(a.resolve(t), "(cid:66)");
  // The arena keeps the font alive for the page: its address cannot be
  // reused by another font that would then find this text.
  std::weak_ptr<int> weak = f1;
  f1.reset();
  EXPECT_FALSE(weak.expired());
  a.reset();
  EXPECT_TRUE(weak.expired());
}

TEST(BumpAllocator, RewindKeepsOnlyTheLatestBlock) {
  BumpAllocator b;
  EXPECT_EQ(b.block_count(), 0u);
  // 10,000 allocations of 100 bytes need more than one block.
  for (int i = 0; i < 10000; ++i) (void)b.allocate(100, 8);
  const std::size_t blocks = b.block_count();
  EXPECT_GT(blocks, 1u);
  b.rewind();
  EXPECT_EQ(b.block_count(), 1u);
  const std::size_t cap = b.capacity();
  // The kept block serves the same load again without a new block.
  for (int i = 0; i < 10000; ++i) {
    void* p = b.allocate(100, 8);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
  }
  EXPECT_EQ(b.capacity(), cap);
  EXPECT_EQ(b.block_count(), 1u);
  // A 1 MiB request is served with the 4096-byte alignment it asked for.
  void* big = b.allocate(std::size_t{1} << 20, 4096);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 4096, 0u);
}

// A large page asks the system for about what it uses: blocks stop doubling.
TEST(BumpAllocator, BlocksStopDoublingSoALargePageOvershootsLittle) {
  BumpAllocator b;
  const std::size_t used = std::size_t{70} << 20;
  // 70 MiB is taken in 1 KiB pieces. The capacity may exceed that by at most 16 MiB, and the block
  // kept after rewind is at most 16 MiB.
  for (std::size_t n = 0; n < used; n += 1024) (void)b.allocate(1024, 8);
  EXPECT_LE(b.capacity() - used, std::size_t{16} << 20);
  b.rewind();
  EXPECT_LE(b.capacity(), std::size_t{16} << 20);
}

TEST(ArenaPage, NestedFiguresDieWithoutRecursion) {
  PageArena a;
  auto* mem = a.bump();
  {
    ArenaPage page(1, {0, 0, 100, 100}, 0, mem);
    ArenaList<ArenaItem>* list = &page.items;
    for (int i = 0; i < 100000; ++i) {
      list->emplace_back(ArenaFigure(StringId{}, {0, 0, 1, 1}, vantrel::utils::MATRIX_IDENTITY, mem));
      ArenaCurve c;
      c.pts = {{1, 2}, {3, 4}};
      list->emplace_back(std::move(c));
      // Each figure's list also gets a curve after it, so the figure sits at size() - 2, and the
      // chain continues inside it 100,000 levels deep.
      list = &std::get<ArenaFigure>((*list)[list->size() - 2]).items;
    }
  }
  a.reset();
  SUCCEED();
}

// Teardown runs where an allocation failure could only end the process: it
// must take no memory at all, however the figures nest, and free every list.
TEST(ArenaPage, TeardownTakesNoMemoryAndFreesEveryList) {
  // This resource counts the allocations still live and throws bad_alloc on any allocation once
  // armed.
  struct Guarded : std::pmr::memory_resource {
    bool armed = false;
    std::size_t live = 0;
    void* do_allocate(std::size_t bytes, std::size_t align) override {
      if (armed) throw std::bad_alloc();
      ++live;
      return std::pmr::new_delete_resource()->allocate(bytes, align);
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t align) override {
      --live;
      std::pmr::new_delete_resource()->deallocate(p, bytes, align);
    }
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
  };
  const auto figure = [](std::pmr::memory_resource* m) {
    return ArenaFigure(StringId{}, {0, 0, 1, 1}, vantrel::utils::MATRIX_IDENTITY, m);
  };
  for (const char* shape : {"deep", "wide", "mixed"}) {
    SCOPED_TRACE(shape);
    Guarded mem;
    {
      ArenaPage page(1, {0, 0, 100, 100}, 0, &mem);
      const std::string s = shape;
      // deep: one chain of 50,000; wide: 200 figures of 200 figures of a
      // character; mixed: every third figure of a chain opens a fan of 20.
      if (s == "deep" || s == "mixed") {
        ArenaList<ArenaItem>* list = &page.items;
        for (int i = 0; i < 50000; ++i) {
          list->emplace_back(ArenaChar{});
          list->emplace_back(figure(&mem));
          auto& f = std::get<ArenaFigure>(list->back());
          if (s == "mixed" && i % 3 == 0) {
            for (int k = 0; k < 20; ++k) {
              f.items.emplace_back(figure(&mem));
              std::get<ArenaFigure>(f.items.back()).items.emplace_back(ArenaChar{});
            }
          }
          list = &f.items;
        }
      } else {
        for (int i = 0; i < 200; ++i) {
          page.items.emplace_back(figure(&mem));
          auto& f = std::get<ArenaFigure>(page.items.back());
          for (int k = 0; k < 200; ++k) {
            f.items.emplace_back(figure(&mem));
            std::get<ArenaFigure>(f.items.back()).items.emplace_back(ArenaChar{});
          }
        }
      }
      // Arming before the page dies makes any allocation during teardown throw inside a
      // destructor.
      mem.armed = true;
    }
    // A count of 0 means every list of every figure was freed.
    EXPECT_EQ(mem.live, 0u);
  }
}

}  // namespace
