#include "document/font_data_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "error/input_limits.h"

namespace vantrel::document {
namespace {

constexpr FontDataKind kEnc = FontDataKind::Type1Encoding;

struct Counter {
  std::atomic<int> builds{0};
  std::size_t bytes = 8;
  // Makes a reading that tells which build made it.
  FontDataBuilt<kEnc> operator()() {
    const int n = ++builds;
    return {std::make_shared<const font::EncodingMap>(font::EncodingMap{{0, std::to_string(n)}}), bytes};
  }
};

// However the threads interleave, one of them builds and every other takes
// its value: a thread arriving during the build waits for it.
TEST(FontDataCache, ManyThreadsAskingForOneStreamBuildItOnce) {
  FontDataCache cache;
  Counter counter;
  std::vector<FontData<kEnc>> got(16);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = cache.get_or_build<kEnc>({12, 0}, counter); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter.builds.load(), 1);
  for (const auto& v : got) EXPECT_EQ(v, got[0]);
  // Another role or generation of the same number is read apart.
  cache.get_or_build<FontDataKind::CompactEncoding>({12, 0}, [&] {
    FontDataBuilt<FontDataKind::CompactEncoding> out;
    out.value = counter().value;
    return out;
  });
  cache.get_or_build<kEnc>({12, 1}, counter);
  EXPECT_EQ(counter.builds.load(), 3);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.readings(), 3u);
}

TEST(FontDataCache, NothingUsableIsKeptAndAFailedBuildIsRetried) {
  FontDataCache cache;
  int calls = 0;
  auto nothing = [&] {
    ++calls;
    return FontDataBuilt<kEnc>{};
  };
  EXPECT_EQ(cache.get_or_build<kEnc>({3, 0}, nothing), nullptr);
  EXPECT_EQ(cache.get_or_build<kEnc>({3, 0}, nothing), nullptr);
  EXPECT_EQ(calls, 1);

  auto throws = []() -> FontDataBuilt<kEnc> { throw std::bad_alloc(); };
  EXPECT_THROW(cache.get_or_build<kEnc>({4, 0}, throws), std::bad_alloc);
  Counter counter;
  EXPECT_NE(cache.get_or_build<kEnc>({4, 0}, counter), nullptr);
  EXPECT_EQ(counter.builds.load(), 1);
}

TEST(FontDataCache, BytesAreBoundedButTheTwoNewestAreKept) {
  FontDataCache cache;
  Counter third;
  third.bytes = limits::kMaxFontDataCacheBytes / 3;
  for (std::uint32_t n = 0; n < 4; ++n) cache.get_or_build<kEnc>({n, 0}, third);
  EXPECT_EQ(cache.size(), 2u);  // three thirds and the overhead of each pass the budget
  EXPECT_LE(cache.bytes(), limits::kMaxFontDataCacheBytes);
  Counter huge;
  huge.bytes = limits::kMaxFontDataCacheBytes * 2;
  auto a = cache.get_or_build<kEnc>({8, 0}, huge);
  auto b = cache.get_or_build<kEnc>({9, 0}, huge);
  a.reset();
  b.reset();
  EXPECT_EQ(cache.size(), 2u);
  for (int i = 0; i < 4; ++i) cache.get_or_build<kEnc>({8 + std::uint32_t(i % 2), 0}, huge);
  EXPECT_EQ(huge.builds.load(), 2);
}

// Readings each larger than the budget, asked for in turn by fonts that
// keep what they get: each drops the oldest from the cache, but a reading a
// font still holds is handed out again, never read into a second copy.
// Once nothing holds it, it is read again.
TEST(FontDataCache, AReadingStillHeldIsFoundAfterTheBudgetDroppedIt) {
  FontDataCache cache(1000);
  Counter counter;
  counter.bytes = 2000;
  std::vector<FontData<kEnc>> fonts;
  for (int i = 0; i < 18; ++i) fonts.push_back(cache.get_or_build<kEnc>({5 + std::uint32_t(i % 3), 0}, counter));
  EXPECT_EQ(counter.builds.load(), 3);
  EXPECT_EQ(cache.readings(), 3u);
  EXPECT_EQ(cache.size(), 2u);
  for (int i = 3; i < 18; ++i) EXPECT_EQ(fonts[i], fonts[i % 3]);
  EXPECT_NE(fonts[0], fonts[1]);
  // Objects 6 and 7 were read last and stay; nothing holds 5 any more.
  const font::EncodingMap* seven = fonts[2].get();
  fonts.clear();
  EXPECT_EQ(cache.get_or_build<kEnc>({7, 0}, counter).get(), seven);
  EXPECT_EQ(counter.builds.load(), 3);
  EXPECT_EQ(cache.get_or_build<kEnc>({5, 0}, counter)->at(0), "4");
  EXPECT_EQ(cache.readings(), 4u);
}

}  // namespace
}  // namespace vantrel::document
