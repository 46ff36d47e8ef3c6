// The one bounded cache behind the document's caches: least recently used
// first out, by entry count and by byte budget, with entries kept whatever
// their size.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/bounded_cache.h"

namespace vantrel::utils {
namespace {

using Cache = BoundedCache<int, std::string>;

// Each case builds a cache from (entries, budget, keep) and inserts keys in order, checking the
// order of keys, oldest first, after every step.
TEST(BoundedCache, CountAndBytesBoundItLeastRecentlyUsedFirst) {
  struct Step {
    int key;
    std::size_t bytes;
    std::vector<int> order;  // after the step
  };
  struct Case {
    const char* name;
    std::size_t entries, budget, keep;
    std::vector<Step> steps;
  };
  // In "keeps two", keep 2 holds both 8-byte entries although 16 is over the budget of 10. Only
  // the third entry forces the oldest out. The 1-byte entry then fits next to key 3, since 8 + 1
  // is at most 10.
  const Case cases[] = {
      {"by count", 2, 1000, 1, {{1, 1, {1}}, {2, 1, {1, 2}}, {3, 1, {2, 3}}}},
      {"by bytes", 10, 10, 1, {{1, 4, {1}}, {2, 4, {1, 2}}, {3, 4, {2, 3}}, {4, 8, {4}}}},
      {"too large kept alone", 10, 10, 1, {{1, 4, {1}}, {2, 40, {2}}, {3, 1, {3}}}},
      {"keeps two", 10, 10, 2, {{1, 8, {1}}, {2, 8, {1, 2}}, {3, 8, {2, 3}}, {4, 1, {3, 4}}}},
      {"replacing moves to the newest end", 3, 100, 1, {{1, 1, {1}}, {2, 1, {1, 2}}, {1, 1, {2, 1}}}},
      {"capacity zero", 0, 100, 1, {{1, 1, {}}, {2, 1, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cache cache(c.entries, c.budget, c.keep);
    for (const Step& s : c.steps) {
      auto dropped = cache.insert(s.key, std::to_string(s.key), s.bytes);
      EXPECT_EQ(cache.order(), s.order);
      std::size_t sum = 0;
      // Only the step's own key adds to `sum`, so this checks just that the byte count covers the
      // entry just stored.
      for (int k : s.order) sum += k == s.key ? s.bytes : 0;
      EXPECT_GE(cache.bytes(), sum);
    }
  }
}

TEST(BoundedCache, HitsMoveToTheNewestEndAndDroppedValuesComeBack) {
  Cache cache(2);
  cache.insert(1, "a");
  cache.insert(2, "b");
  EXPECT_EQ(cache.get(1), "a");
  // get(1) made key 1 the newest, so key 2 is the oldest and the one dropped. Its value is
  // returned to the caller.
  auto dropped = cache.insert(3, "c");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0], "b");
  // A missing key gives an empty string.
  EXPECT_EQ(cache.get(2), "");
  EXPECT_TRUE(cache.contains(1));
  EXPECT_EQ(cache.order(), (std::vector<int>{1, 3}));
  Cache none(0);
  // A cache of capacity 0 stores nothing and returns the inserted value straight back as dropped.
  EXPECT_EQ(none.insert(1, "x"), std::vector<std::string>{"x"});
  EXPECT_EQ(none.get(1), "");
  EXPECT_EQ(none.size(), 0u);
}

}  // namespace
}  // namespace vantrel::utils
