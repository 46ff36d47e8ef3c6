// The fallback scan for object headers.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "document/object_scan.h"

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

// The numbers may be separated by any run of ASCII white space (vertical tab
// included), but not by NUL, which PDF syntax counts as white space.
TEST(ObjectScan, SeparatorsAreAsciiWhiteSpace) {
  for (const char sep : {' ', '\t', '\n', '\v', '\f', '\r'}) {
    SCOPED_TRACE(static_cast<int>(sep));
    const std::string data = std::string("x 12") + sep + "3" + sep + sep + "obj <<>>";
    EXPECT_EQ(scan(data), (std::vector<Hit>{{2, 12, 3}}));
  }
  for (const char sep : {'\0', 'a', '/', '\x85', '\xA0'}) {
    SCOPED_TRACE(static_cast<int>(sep));
    const std::string data = std::string("12") + sep + "3 obj";
    EXPECT_TRUE(scan(data).empty());
  }
}

TEST(ObjectScan, NumbersOutOfRangeAreSkipped) {
  EXPECT_EQ(scan("4294967296 0 obj 7 2 obj 8 9 objx 9 70000 obj", 65535), (std::vector<Hit>{{17, 7, 2}}));
  EXPECT_EQ(scan("4294967295 65535 obj"), (std::vector<Hit>{{0, 4294967295u, 65535}}));
}

}  // namespace
}  // namespace vantrel::document
