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

struct Counter {
  std::atomic<int> builds{0};
  std::size_t bytes = 8;
};

FontDataCache::Built count_and_make(void* ctx) {
  auto& c = *static_cast<Counter*>(ctx);
  const int n = ++c.builds;
  return {std::make_shared<const int>(n), c.bytes};
}

// However the threads interleave, one of them builds and every other takes
// its value: a thread arriving during the build waits for it.
TEST(FontDataCache, ManyThreadsAskingForOneStreamBuildItOnce) {
  FontDataCache cache;
  Counter counter;
  const FontDataKey key{12, 0, FontDataKind::ToUnicode};
  std::vector<FontDataCache::Value> got(16);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = cache.get_or_build(key, count_and_make, &counter); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter.builds.load(), 1);
  for (const auto& v : got) EXPECT_EQ(v, got[0]);
  // Another role or generation of the same number is read apart.
  cache.get_or_build({12, 0, FontDataKind::TrueTypeCmap}, count_and_make, &counter);
  cache.get_or_build({12, 1, FontDataKind::ToUnicode}, count_and_make, &counter);
  EXPECT_EQ(counter.builds.load(), 3);
  EXPECT_EQ(cache.size(), 3u);
}

TEST(FontDataCache, NothingUsableIsKeptAndAFailedBuildIsRetried) {
  FontDataCache cache;
  int calls = 0;
  auto nothing = [](void* ctx) -> FontDataCache::Built {
    ++*static_cast<int*>(ctx);
    return {};
  };
  EXPECT_EQ(cache.get_or_build({3, 0, FontDataKind::Type1Encoding}, nothing, &calls), nullptr);
  EXPECT_EQ(cache.get_or_build({3, 0, FontDataKind::Type1Encoding}, nothing, &calls), nullptr);
  EXPECT_EQ(calls, 1);

  auto throws = [](void*) -> FontDataCache::Built { throw std::bad_alloc(); };
  EXPECT_THROW(cache.get_or_build({4, 0, FontDataKind::ToUnicode}, throws, nullptr), std::bad_alloc);
  Counter counter;
  EXPECT_NE(cache.get_or_build({4, 0, FontDataKind::ToUnicode}, count_and_make, &counter), nullptr);
  EXPECT_EQ(counter.builds.load(), 1);
}

TEST(FontDataCache, BytesAreBoundedButTheNewestIsKept) {
  FontDataCache cache;
  Counter big;
  big.bytes = limits::kMaxFontDataCacheBytes / 2;
  for (std::uint32_t n = 0; n < 3; ++n) cache.get_or_build({n, 0, FontDataKind::ToUnicode}, count_and_make, &big);
  EXPECT_EQ(cache.size(), 1u);  // two halves and the overhead of each pass the budget
  EXPECT_LE(cache.bytes(), limits::kMaxFontDataCacheBytes);
  Counter huge;
  huge.bytes = limits::kMaxFontDataCacheBytes * 2;
  auto v = cache.get_or_build({9, 0, FontDataKind::ToUnicode}, count_and_make, &huge);
  EXPECT_EQ(cache.get_or_build({9, 0, FontDataKind::ToUnicode}, count_and_make, &huge), v);
  EXPECT_EQ(huge.builds.load(), 1);
}

}  // namespace
}  // namespace vantrel::document
