// The fallback scan for object headers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "document/recovery.h"

namespace vantrel::document {
namespace {

using Hit = std::tuple<std::size_t, std::uint32_t, std::uint32_t>;

std::vector<Hit> scan(std::string_view data, std::uint32_t max_genno = 65535) {
  std::vector<Hit> hits;
  for_each_object_header(data, max_genno, [&](std::size_t at, std::uint32_t id, std::uint32_t gen) {
    hits.emplace_back(at, id, gen);
  });
  return hits;
}

// The numbers may be separated by any run of PDF's white space (NUL
// included), but not by a vertical tab, which only C counts as white space.
TEST(ObjectScan, SeparatorsArePdfWhiteSpace) {
  for (const char sep : {' ', '\t', '\n', '\0', '\f', '\r'}) {
    SCOPED_TRACE(static_cast<int>(sep));
    const std::string data = std::string("x 12") + sep + "3" + sep + sep + "obj <<>>";
    EXPECT_EQ(scan(data), (std::vector<Hit>{{2, 12, 3}}));
  }
  for (const char sep : {'\v', 'a', '/', '\x85', '\xA0'}) {
    SCOPED_TRACE(static_cast<int>(sep));
    const std::string data = std::string("12") + sep + "3 obj";
    EXPECT_TRUE(scan(data).empty());
  }
}

TEST(ObjectScan, NumbersOutOfRangeAreSkipped) {
  EXPECT_EQ(scan("4294967296 0 obj 7 2 obj 8 9 objx 9 70000 obj", 65535), (std::vector<Hit>{{17, 7, 2}}));
  EXPECT_EQ(scan("4294967295 65535 obj"), (std::vector<Hit>{{0, 4294967295u, 65535}}));
}

// Where a header starts and ends: the first number taken whole, "obj" ending
// at a word boundary (ASCII letters, digits and "_" continue it; other bytes,
// those above 0x7F included, and the end of the data do not), headers in file
// order whatever comes before them.
TEST(ObjectScan, HeaderBounds) {
  struct Case {
    std::string_view data;
    std::vector<Hit> hits;
  };
  const Case cases[] = {
      {"1 0 obj", {{0, 1, 0}}},
      {"1 0 obj<<>>", {{0, 1, 0}}},
      {"1 0 obj/Type", {{0, 1, 0}}},
      {"1 0 obj\xE9", {{0, 1, 0}}},
      {"1 0 objx", {}},
      {"1 0 objX", {}},
      {"1 0 obj_", {}},
      {"1 0 obj9", {}},
      {"x1 0 obj", {{1, 1, 0}}},
      {"1 2 3 obj", {{2, 2, 3}}},
      {"00000000000000000001 0 obj", {{0, 1, 0}}},
      {"12 0 obj 13 0 obj", {{0, 12, 0}, {9, 13, 0}}},
      {"1 0 obj1 0 obj", {{7, 1, 0}}},
      {"1 0 objobj", {}},
      {"1 \r\n 0 \r\n obj", {{0, 1, 0}}},
      {"0 obj", {}},
      {"1 0obj", {}},
      {"1 0 ob j", {}},
      {"1 0 bj", {}},
      {"obj", {}},
      {"ob", {}},
      {"j", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data));
    EXPECT_EQ(scan(c.data), c.hits);
  }
}

// Headers among long runs of "j", "o" and near misses are all found: the
// search steps over frequent bytes in place and calls out for rare ones.
TEST(ObjectScan, HeadersAmongFrequentBytes) {
  std::string data;
  std::vector<Hit> want;
  for (std::uint32_t i = 0; i < 200; ++i) {
    data += std::string(i % 37, i % 2 == 0 ? 'j' : 'o') + "obj" + std::string(i % 5, 'b') + " ";
    want.emplace_back(data.size(), i, i % 3);
    data += std::to_string(i) + " " + std::to_string(i % 3) + " obj ";
  }
  EXPECT_EQ(scan(data), want);
}

}  // namespace
}  // namespace vantrel::document
