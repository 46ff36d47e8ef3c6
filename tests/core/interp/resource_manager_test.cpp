/*
 * Checks how PDFResourceManager numbers fonts. With caching on, requests that share an object
 * number get the same id, and each request without a number gets a new one. With caching off,
 * every request gets a new id, nothing is stored, and the font dictionary never affects the id.
 */
#include "interp/resource_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vantrel::interp {
namespace {

using Request = std::optional<std::uint64_t>;

// A new manager is made on each call, so ids start at 1; every request passes an empty dictionary.
std::vector<std::uint64_t> run(bool caching, const std::vector<Request>& requests) {
  auto rm = PDFResourceManager::with_caching(caching);
  std::vector<std::uint64_t> ids;
  for (const Request& r : requests) ids.push_back(rm.get_font(r, {}));
  return ids;
}

TEST(ResourceManager, NumbersFontsByObjectNumberOnlyWithCaching) {
  // Traced: 7→1, 7→1 again, 8→2, the two numberless requests →3 and →4, and the final 7 finds 1
  // still cached.
  EXPECT_EQ(run(true, {7, 7, 8, std::nullopt, std::nullopt, 7}), (std::vector<std::uint64_t>{1, 1, 2, 3, 4, 1}));
  EXPECT_EQ(run(false, {7, 7, 8}), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(run(false, {std::nullopt}), (std::vector<std::uint64_t>{1}));
}

TEST(ResourceManager, IgnoresTheFontDictionaryAndRemembersNothingWithoutCaching) {
  auto rm = PDFResourceManager::with_caching(true);
  model::Dict a, b;
  b.emplace("Subtype", model::PDFObject::name("Type1"));
  // Same object number, different dictionaries: the id depends only on the number.
  EXPECT_EQ(rm.get_font(12, a), rm.get_font(12, b));
  EXPECT_TRUE(rm.caching_enabled());

  auto off = PDFResourceManager::with_caching(false);
  off.get_font(7, a);
  EXPECT_EQ(off.cached_count(), 0u);
  EXPECT_FALSE(off.caching_enabled());
}

}  // namespace
}  // namespace vantrel::interp
