#include "font/embedded_cmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/input_limits.h"

namespace vantrel::font {
namespace {

std::vector<std::uint32_t> cids(const CMap& m, std::string_view bytes) {
  std::vector<std::uint32_t> out;
  m.decode(bytes).drain(out);
  return out;
}

EmbeddedCMap parse(std::string_view data) {
  std::size_t budget = limits::kMaxCidRangeEntries;
  return parse_embedded_cmap(data, budget);
}

TEST(EmbeddedCMap, Entries) {
  struct Case {
    const char* what;
    std::string data;
    std::string shown;
    std::vector<std::uint32_t> want;
  };
  const Case cases[] = {
      {"cidrange", "1 begincidrange\n<20> <7e> 32\nendcidrange", "Hi", {0x48, 0x69}},
      {"two-byte codes", "1 begincidrange <8140> <817e> 633 endcidrange", "\x81\x41\x81\x7e", {634, 695}},
      {"entry one token a line", "begincidrange\n<20>\n<7e>\n1\nendcidrange", " !", {1, 2}},
      {"later cidchar over a range", "begincidrange <20> <7e> 32 endcidrange begincidchar <21> 9 endcidchar", " !",
       {32, 9}},
      {"later range over a cidchar", "begincidchar <21> 9 endcidchar begincidrange <20> <7e> 32 endcidrange", " !",
       {32, 33}},
      {"later of overlapping ranges", "begincidrange <20> <7e> 32 <41> <42> 1 endcidrange", "@AB", {64, 1, 2}},
      {"literal string codes", "begincidchar (A) 7 (\\102) 8 endcidchar", "AB", {7, 8}},
      {"ends of different lengths", "begincidrange <20> <007e> 32 endcidrange", " ", {}},
      {"reversed range", "begincidrange <7e> <20> 32 endcidrange", " ", {}},
      {"codes longer than four bytes", "begincidchar <0000000041> 1 endcidchar", std::string("\0\0\0\0A", 5), {}},
      {"entries outside blocks", "<20> <7e> 32 <41> 7", "A", {}},
      {"bfrange and codespace entries are not CIDs",
       "begincodespacerange <00> <ff> endcodespacerange beginbfrange <00> <ff> <0041> endbfrange", "A", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(cids(parse(c.data).map, c.shown), c.want) << c.what;
}

TEST(EmbeddedCMap, Definitions) {
  const EmbeddedCMap m = parse(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> def\n"
      "/CMapName /Test-V def /WMode 1 def\n/UniJIS-UCS2-V usecmap\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end");
  ASSERT_NE(m.map.name(), nullptr);
  EXPECT_EQ(*m.map.name(), "Test-V");
  EXPECT_EQ(m.vertical, true);
  EXPECT_EQ(m.usecmap, "UniJIS-UCS2-V");
  EXPECT_FALSE(maps_anything(m.map));
  const EmbeddedCMap h = parse("/CMapName /Test-H def /WMode 0 def");
  EXPECT_EQ(h.vertical, false);
  EXPECT_EQ(h.usecmap, std::nullopt);
}

TEST(EmbeddedCMap, RangesAreCapped) {
  // One range makes at most 65,536 codes; ranges share the budget given.
  const EmbeddedCMap a = parse("begincidrange <00000000> <ffffffff> 0 endcidrange");
  EXPECT_EQ(a.map.code_to_cid.size(), limits::kMaxCodeRange);
  std::size_t budget = 100;
  const EmbeddedCMap b = parse_embedded_cmap("begincidrange <0000> <ffff> 0 <0100> <01ff> 0 endcidrange", budget);
  EXPECT_EQ(b.map.code2_to_cid.size(), 100u);
  EXPECT_EQ(budget, 0u);
}

TEST(EmbeddedCMap, UsedCMapFillsTheGaps) {
  CMap own = parse("begincidchar <41> 1 <0042> 2 endcidchar").map;
  CMap base = parse("begincidrange <20> <7e> 32 <0020> <007e> 1032 endcidrange").map;
  base.add_cid_range(std::string_view("\x01\0\0", 3), "\xFF\xFF\xFF", 5000);
  add_used_cmap(own, base);
  EXPECT_EQ(cids(own, "AC"), (std::vector<std::uint32_t>{1, 67}));
  EXPECT_EQ(cids(own, std::string("\0B\0C", 4)), (std::vector<std::uint32_t>{2, 1067}));
  EXPECT_EQ(cids(own, std::string("\x01\x02\x03", 3)), (std::vector<std::uint32_t>{5000 + 0x203}));
}

}  // namespace
}  // namespace vantrel::font
