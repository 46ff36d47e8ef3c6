/*
 * Tests how CMap programs embedded in fonts are parsed, how a chain of them is combined into one
 * CodeRangeCMap, and the CodeRanges builder beneath that. Each program is parsed into an
 * EmbeddedCMap holding its name, writing mode, used CMap name and codes. The chain is merged with
 * the font's own program first, and the result is decoded through DynCMap to compare CIDs. The
 * cases fix which entry wins, which malformed entries are dropped, that ranges stay ranges however
 * many codes they cover, and how used programs and an identity name fill codes left unmapped.
 */
#include "font/embedded_cmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "error/input_limits.h"
#include "font/code_ranges.h"

namespace vantrel::font {
namespace {

// The font's map from a chain of programs (the font's own first) over the
// CMap named `base`.
std::shared_ptr<const CodeRangeCMap> combine(std::vector<std::string_view> programs,
                                             std::optional<std::string> base = std::nullopt) {
  // Every program is parsed on its own; combining happens only after the whole chain is parsed.
  std::vector<EmbeddedCMap> chain;
  for (std::string_view p : programs) chain.push_back(parse_embedded_cmap(p));
  return combine_embedded_cmaps(chain, base);
}

// A null map, which combine returns when nothing maps, decodes to an empty list instead of being
// dereferenced.
std::vector<std::uint32_t> cids(const std::shared_ptr<const CodeRangeCMap>& m, std::string_view bytes) {
  std::vector<std::uint32_t> out;
  if (m) DynCMap(SharedCodeRangeCMap{m}).decode(bytes).drain(out);
  return out;
}

EmbeddedCMap parse(std::string_view data) { return parse_embedded_cmap(data); }

TEST(EmbeddedCMap, Entries) {
  struct Case {
    const char* what;
    std::string data;
    std::string shown;
    std::vector<std::uint32_t> want;
  };
  // In the first case "H" is 0x48, inside <20>..<7e> starting at CID 32, so its CID is 32 + (0x48
  // - 0x20) = 0x48. The following entries add nothing: ranges whose ends differ in length or run
  // backwards, codes over four bytes, entries outside a begin/end block, and bfrange or codespace
  // entries.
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
  for (const Case& c : cases) EXPECT_EQ(cids(combine({c.data}), c.shown), c.want) << c.what;
}

TEST(EmbeddedCMap, Definitions) {
  // Only the name, the WMode and the usecmap name are taken from these definitions. The wrapper
  // and CIDSystemInfo add no codes.
  const EmbeddedCMap m = parse(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> def\n"
      "/CMapName /Test-V def /WMode 1 def\n/UniJIS-UCS2-V usecmap\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end");
  EXPECT_EQ(m.name, "Test-V");
  EXPECT_EQ(m.vertical, true);
  EXPECT_EQ(m.usecmap, "UniJIS-UCS2-V");
  EXPECT_TRUE(m.codes.empty());
  const EmbeddedCMap h = parse("/CMapName /Test-H def /WMode 0 def");
  EXPECT_EQ(h.vertical, false);
  EXPECT_EQ(h.usecmap, std::nullopt);
}

TEST(EmbeddedCMap, RangesAreHeldAsRanges) {
  // One range covers at most 65,536 codes, and stays one range: a program
  // costs its lines, however many codes they name. Ranges of full length
  // all map, and a cidchar inside one splits it.
  const EmbeddedCMap a = parse("begincidrange <00000000> <ffffffff> 0 endcidrange");
  // The full four-byte range is kept as one entry. Once combined it maps only 65,536 codes:
  // 0x0000FFFF gives 0xFFFF = 65535, while 0x00010000 gives nothing.
  EXPECT_EQ(a.codes.size(), 1u);
  const auto capped = combine({"begincidrange <00000000> <ffffffff> 0 endcidrange"});
  EXPECT_EQ(cids(capped, std::string("\0\0\xFF\xFF\0\x01\0\0", 8)), (std::vector<std::uint32_t>{65535}));
  // Eight ranges of exactly 65,536 codes each, where range i starts at CID i. The cidchar at
  // 0x00001234 splits range 0 into two pieces around itself, so ten entries in all.
  std::string lines = "begincidrange\n";
  for (int i = 0; i < 8; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "<%04X0000> <%04XFFFF> %d\n", i, i, i);
    lines += line;
  }
  lines += "endcidrange begincidchar <00001234> 99 endcidchar";
  const EmbeddedCMap full = parse(lines);
  EXPECT_EQ(full.codes.size(), 10u);
  const auto map = combine({lines});
  // 0x0007FFFF lies in range 7, giving 7 + 0xFFFF. 0x00001234 gets the cidchar's 99. 0x00001235
  // falls back to range 0, giving 0 + 0x1235.
  EXPECT_EQ(cids(map, std::string("\0\x07\xFF\xFF\0\0\x12\x34\0\0\x12\x35", 12)),
            (std::vector<std::uint32_t>{7 + 0xFFFF, 99, 0x1235}));
}

TEST(EmbeddedCMap, UsedCMapsFillTheGaps) {
  // The font's own program over the one it uses, over an identity by name.
  const auto map = combine({"begincidchar <41> 1 <0042> 2 endcidchar",
                            "begincidrange <20> <7e> 32 <0020> <007e> 1032 endcidrange"},
                           "OneByteIdentityH");
  // "A" takes the font's own cidchar 1. "C" falls to the used program's range: 32 + (0x43 - 0x20)
  // = 67. Byte 0x01 is in no program, so OneByteIdentityH maps it to 1.
  EXPECT_EQ(cids(map, "AC\x01"), (std::vector<std::uint32_t>{1, 67, 1}));
  // The two-byte 0x0042 takes the font's own 2. The two-byte 0x0043 takes the used range: 1032 +
  // (0x43 - 0x20) = 1067.
  EXPECT_EQ(cids(map, std::string("\0B\0C", 4)), (std::vector<std::uint32_t>{2, 1067}));
  // The same map as a table CMap.
  const CMap table = map->to_cmap();
  // The table CMap from to_cmap must decode the same mix of one- and two-byte codes to the same
  // CIDs as the range map.
  EXPECT_EQ(cids(map, std::string("A\0C\x01\x7f", 5)), [&] {
    std::vector<std::uint32_t> out;
    table.decode(std::string("A\0C\x01\x7f", 5)).drain(out);
    return out;
  }());
  // A name that maps nothing, under programs that map nothing: no map.
  EXPECT_EQ(combine({"/CMapName /X def"}, "No-Such-Name"), nullptr);
  EXPECT_NE(combine({"/CMapName /X def"}, "OneByteIdentityH"), nullptr);
}

// The ranges against a table of every code, after random overlapping
// assignments of one- and two-byte codes: the later assignment wins.
TEST(CodeRanges, LaterAssignmentsWinAsInATableOfEveryCode) {
  // A fixed seed makes failures repeat. The map every is a brute-force table keyed by length and
  // code; each assignment overwrites it, so the later one wins, as the ranges must.
  std::mt19937 rng(58);
  for (int round = 0; round < 20; ++round) {
    CodeRanges::Builder b;
    std::map<std::pair<std::size_t, std::uint32_t>, std::uint32_t> every;
    for (int i = 0; i < 60; ++i) {
      const std::size_t length = 1 + rng() % 2;
      const std::uint32_t span = length == 1 ? 256 : 1200;
      std::uint32_t first = rng() % span, last = rng() % span;
      if (last < first) std::swap(first, last);
      if (rng() % 3 == 0) last = first;
      // CIDs near 2^32 make cid + (c - first) wrap. The reference table computes this with the
      // same unsigned arithmetic.
      const std::uint32_t cid = rng() % 2 ? rng() : 0xFFFFFFF0u;  // also CIDs that wrap
      b.assign(length, first, last, cid);
      for (std::uint32_t c = first; c <= last; ++c) every[{length, c}] = cid + (c - first);
    }
    const CodeRanges r = std::move(b).finish();
    for (std::size_t length = 1; length <= 2; ++length) {
      // Two-byte codes are checked up to 1300, past the 1200 that assignments reach, so codes no
      // assignment touched must report no match.
      for (std::uint32_t c = 0; c < (length == 1 ? 256u : 1300u); ++c) {
        const std::string code = length == 1 ? std::string(1, static_cast<char>(c))
                                             : std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
        std::uint32_t cid = 0;
        const auto it = every.find({length, c});
        ASSERT_EQ(r.lookup(code, cid), it != every.end()) << round << " " << length << " " << c;
        if (it != every.end()) {
          EXPECT_EQ(cid, it->second);
        }
      }
    }
    // With 60 assignments the stored ranges stay at most 2 * 60 + 1 = 121, far below one entry per
    // code.
    EXPECT_LE(r.size(), 2u * 60 + 1);
  }
}

}  // namespace
}  // namespace vantrel::font
