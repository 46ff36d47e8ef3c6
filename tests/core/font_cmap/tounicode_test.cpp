#include "font/tounicode.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "error/input_limits.h"
#include "font/glyph_names.h"

namespace vantrel::font {
namespace {

// Every code 0..0xFF (and the few extra asked for) that has a text.
std::map<std::uint32_t, std::string> texts(const UnicodeMap& m, std::initializer_list<std::uint32_t> extra = {}) {
  std::map<std::uint32_t, std::string> out;
  auto put = [&](std::uint32_t c) {
    if (auto t = m.get_unichr(c)) out[c] = *t;
  };
  for (std::uint32_t c = 0; c <= 0xFF; ++c) put(c);
  for (std::uint32_t c : extra) put(c);
  return out;
}

using Texts = std::map<std::uint32_t, std::string>;

TEST(ToUnicode, Blocks) {
  struct Case {
    const char* what;
    std::string data;
    Texts want;
  };
  const Case cases[] = {
      {"bfchar", "1 beginbfchar\n<0003> <0020>\nendbfchar\n", {{3, " "}}},
      {"two pairs on one line", "beginbfchar\n<0001> <0041> <0002> <0042>\nendbfchar", {{1, "A"}, {2, "B"}}},
      {"unpaired last sequence ignored", "beginbfchar\n<0001> <0041> <0002>\nendbfchar", {{1, "A"}}},
      {"whole block on one line", "2 beginbfchar <01> <0041> <02> <0042> endbfchar\n", {{1, "A"}, {2, "B"}}},
      {"entry before the block", "<01> <0041>\n1 beginbfchar\nendbfchar", {}},
      {"surrogate pair destination", "beginbfchar\n<01> <D835DC00>\nendbfchar", {{1, "\xF0\x9D\x90\x80"}}},
      {"blank inside brackets", "beginbfchar\n<01> <0041 >\n<02> <>\nendbfchar", {{2, ""}}},
      {"unreadable code skipped", "beginbfchar\n<zz> <0041>\n<+03> <0043>\nendbfchar", {{3, "C"}}},
      {"unclosed bfchar still counts", "beginbfchar\n<05> <0045>\n", {{5, "E"}}},
      {"carriage returns only", "1 beginbfchar\r<0003> <0020>\rendbfchar\r", {{3, " "}}},
      {"CRLF and indentation", "  1 beginbfchar \r\n\t<04> <0044>\r\n  endbfchar  \r\n", {{4, "D"}}},
      {"Unicode spaces trimmed", "beginbfchar\n<04> <0044>\n\xE3\x80\x80" "endbfchar\xC2\xA0\n<05> <0045>\n",
       {{4, "D"}}},
      {"closing word must be the whole line", "beginbfchar\n<04> <0044>\nx endbfchar\n<05> <0045>\n",
       {{4, "D"}, {5, "E"}}},
      {"bfrange array form", "beginbfrange\n<0000> <0002> [<0041> <0042> <0043>]\nendbfrange",
       {{0, "A"}, {1, "B"}, {2, "C"}}},
      {"bfrange array longer than the range", "beginbfrange\n<0000> <0001> [<0041> <0042> <0043>]\nendbfrange",
       {{0, "A"}, {1, "B"}}},
      {"bfrange array with a bad element", "beginbfrange\n<0000> <0002> [<0041> <zz> <0043>]\nendbfrange",
       {{0, "A"}, {2, "C"}}},
      {"bfrange single destination", "beginbfrange\n<0000> <0002> <0041>\nendbfrange",
       {{0, "A"}, {1, "B"}, {2, "C"}}},
      {"bfrange without its closing line", "beginbfrange\n<0000> <0002> <0041>\n", {}},
      {"bfrange reopened before closing", "beginbfrange\n<0000> <0002> <0041>\nbeginbfrange\n<10> <10> <005A>\nendbfrange",
       {{0x10, "Z"}}},
      {"bfrange entry split over two lines", "beginbfrange\n<0000> <0002>\n[<0041> <0042> <0043>]\nendbfrange",
       {{0x41, "C"}}},
      {"bfrange with two sequences only", "beginbfrange\n<00> <02>\nendbfrange", {}},
      {"bfrange block with CRLF and blank lines", "1 beginbfrange\r\n\r\n <00> <01> <0041> \r\n\r\nendbfrange\r\n",
       {{0, "A"}, {1, "B"}}},
      {"two bfrange blocks, the first read once", "beginbfrange\n<00> <00> [<0041>]\nendbfrange\nendbfrange\n"
       "beginbfrange\n<01> <01> <0042>\nendbfrange", {{0, "A"}, {1, "B"}}},
      {"opening word on the last line", "beginbfrange", {}},
      {"cidchar", "begincidchar\n<0041> 66\n<0042> 55296\n<0043> +67\n<0044> x\nendcidchar",
       {{0x41, "B"}, {0x43, "C"}}},
      {"cidrange", "begincidrange\n<0010> <0012> 65\n<0030> <002F> 65\nendcidrange",
       {{0x10, "A"}, {0x11, "B"}, {0x12, "C"}}},
      {"cidrange skips surrogates", "begincidrange\n<0001> <0003> 57343\nendcidrange",
       {{0x02, "\xEE\x80\x80"}, {0x03, "\xEE\x80\x81"}}},
      {"later pass replaces earlier", "beginbfchar\n<01> <0041>\nendbfchar\nbegincidchar\n<01> 66\nendcidchar",
       {{1, "B"}}},
      {"cidchar nbsp keeps bfchar space", "beginbfchar\n<01> <0020>\nendbfchar\nbegincidchar\n<01> 160\nendcidchar",
       {{1, " "}}},
      {"bfchar runs before bfrange whatever the order",
       "beginbfrange\n<01> <01> [<0058>]\nendbfrange\nbeginbfchar\n<01> <0041>\nendbfchar", {{1, "X"}}},
      {"invalid UTF-8 around entries", "beginbfchar\n<01> <0041> \xFF\xFE\n\xC3\n<02> <0042>\nendbfchar",
       {{1, "A"}, {2, "B"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(parse_tounicode_cmap(c.data)), c.want) << c.what;
  }
}

// Spreadsheet exports write the whole CMap on one line. Each CMap below,
// with its line breaks turned into blanks (or, where a bracket allows it,
// dropped), must map exactly as written.
TEST(ToUnicode, OneLineMapsLikeLines) {
  struct Case {
    const char* what;
    std::string data;
  };
  const Case cases[] = {
      {"bfchar with codespacerange",
       "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
       "3 beginbfchar\n<0003> <0020>\n<0011> <002E>\n<03ED> <0031>\nendbfchar\n"
       "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n"},
      {"bfrange, array and single destination",
       "2 beginbfrange\n<0030> <0032> [<0061> <0062> <0063>]\n<0040> <0042> <0058>\nendbfrange\n"
       "1 beginbfrange\n<0050> <0051> [<D835DC00> <>]\nendbfrange\n"},
      {"cidchar and cidrange",
       "2 begincidchar\n<0041> 66\n<0042> 67\nendcidchar\n1 begincidrange\n<0060> <0062> 97\nendcidrange\n"},
      {"all kinds, later passes over earlier",
       "1 beginbfchar\n<01> <0020>\nendbfchar\n1 beginbfrange\n<02> <04> <0041>\nendbfrange\n"
       "2 begincidchar\n<01> 160\n<03> 122\nendcidchar\n1 begincidrange\n<04> <05> 48\nendcidrange\n"},
      {"empty blocks and several of one kind",
       "0 beginbfchar\nendbfchar\n1 beginbfchar\n<05> <0045>\nendbfchar\n1 beginbfchar\n<06> <0046>\nendbfchar\n"
       "0 beginbfrange\nendbfrange\n"},
  };
  for (const Case& c : cases) {
    const UnicodeMap lines = parse_tounicode_cmap(c.data);
    const Texts want = texts(lines, {0x3ED});
    ASSERT_FALSE(want.empty()) << c.what;
    std::string blanks = c.data;
    for (char& ch : blanks)
      if (ch == '\n') ch = ' ';
    std::string crs = c.data;
    for (char& ch : crs)
      if (ch == '\n') ch = '\r';
    std::string tight;  // no blank next to a bracket
    for (std::size_t i = 0; i < c.data.size(); ++i) {
      const bool bracket_near = (i > 0 && (c.data[i - 1] == '>' || c.data[i - 1] == ']')) ||
                                (i + 1 < c.data.size() && (c.data[i + 1] == '<' || c.data[i + 1] == '['));
      if (c.data[i] == '\n' && bracket_near) continue;
      tight += c.data[i] == '\n' ? ' ' : c.data[i];
    }
    EXPECT_EQ(texts(parse_tounicode_cmap(blanks), {0x3ED}), want) << c.what << " (blanks)";
    EXPECT_EQ(texts(parse_tounicode_cmap(crs), {0x3ED}), want) << c.what << " (carriage returns)";
    EXPECT_EQ(texts(parse_tounicode_cmap(tight), {0x3ED}), want) << c.what << " (tight)";
  }
  // The line rules still hold inside a line: a closing word after something
  // that ends no entry does not close, and a stray token or an array without
  // its "]" ends the entries of a range line, the rest read as one line.
  EXPECT_EQ(texts(parse_tounicode_cmap("1 beginbfchar <04> <0044> x endbfchar <05> <0045>")),
            (Texts{{4, "D"}, {5, "E"}}));
  EXPECT_EQ(texts(parse_tounicode_cmap("beginbfrange <00> <00> <0041> x <01> <01> <0042> endbfrange")),
            (Texts{{0, "A"}, {1, "B"}}));
  EXPECT_EQ(texts(parse_tounicode_cmap("beginbfrange <00> <01> [<0041> <0042> endbfrange")),
            (Texts{{0, "A"}, {1, "B"}}));
  EXPECT_EQ(texts(parse_tounicode_cmap("beginbfrange <00> <01> [<0041> <0042> <02> <02> <0043>] endbfrange")),
            (Texts{{0, "A"}, {1, "B"}}));
}

TEST(ToUnicode, RealisticCMap) {
  const std::string data =
      "/CIDInit /ProcSet findresource begin\n"
      "12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
      "2 beginbfchar\n<0003> <0020>\n<0011> <002E>\nendbfchar\n"
      "1 beginbfrange\n<0024> <0026> <0041>\nendbfrange\n"
      "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  UnicodeMap m = parse_tounicode_cmap(data);
  EXPECT_TRUE(m.attrs.empty());
  EXPECT_FALSE(m.vertical);
  EXPECT_EQ(texts(m), (Texts{{3, " "}, {0x11, "."}, {0x24, "A"}, {0x25, "B"}, {0x26, "C"}}));
}

TEST(ToUnicode, RangeSpansAreCapped) {
  // A cidrange of 2^32 codes maps 65,536 of them and never runs past U+10FFFF.
  UnicodeMap a = parse_tounicode_cmap("begincidrange\n<00000000> <FFFFFFFF> 32\nendcidrange\n");
  EXPECT_EQ(a.cid2unichr.size(), 65536u - 2048u);  // less the surrogate code points
  EXPECT_EQ(a.get_unichr(0xFFFF), "\xF0\x90\x80\x9F");  // U+1001F
  EXPECT_EQ(a.get_unichr(0x10000), std::nullopt);

  UnicodeMap b = parse_tounicode_cmap("begincidrange\n<0000> <FFFF> 1114110\nendcidrange\n");
  EXPECT_EQ(b.cid2unichr.size(), 2u);  // U+10FFFE and U+10FFFF

  // Many such lines together stop at the total: 20 lines of 65,536 codes
  // each would otherwise fill 1.3 million entries from 500 bytes.
  std::string many = "begincidrange\n";
  for (int i = 0; i < 20; ++i) many += "<" + std::to_string(i + 10) + "0000> <" + std::to_string(i + 10) + "FFFF> 65536\n";
  many += "endcidrange\n";
  UnicodeMap d = parse_tounicode_cmap(many);
  EXPECT_EQ(d.cid2unichr.size(), limits::kMaxCidRangeEntries);
  EXPECT_EQ(d.get_unichr(0x100000), "\xF0\x90\x80\x80");  // U+10000
  EXPECT_EQ(d.get_unichr(0x290000), std::nullopt);

  UnicodeMap c = parse_tounicode_cmap("beginbfrange\n<00000000> <FFFFFFFF> <0041>\nendbfrange\n");
  ASSERT_EQ(c.ranges.size(), 1u);
  EXPECT_EQ(c.ranges[0].cid_end, 0xFFFFu);
  EXPECT_TRUE(c.get_unichr(0xFFFF).has_value());
  EXPECT_FALSE(c.get_unichr(0x10000).has_value());
}

TEST(ToUnicodeHelpers, HexSequences) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(extract_hex_sequences("<01> <0041>"), (V{"<01>", "<0041>"}));
  EXPECT_EQ(extract_hex_sequences("x<<01>y<02"), (V{"<<01>"}));
  EXPECT_EQ(extract_hex_sequences("[<41><42>]"), (V{"<41>", "<42>"}));
  EXPECT_EQ(extract_hex_sequences("no brackets"), V{});
}

TEST(ToUnicodeHelpers, HexValues) {
  struct Case {
    const char* in;
    std::optional<std::uint32_t> want;
  };
  const Case cases[] = {
      {"<41>", 0x41},          {"<<0041>>", 0x41},     {"<+ff>", 0xFF},  {"<00000000FFFFFFFF>", 0xFFFFFFFFu},
      {"<100000000>", std::nullopt}, {"<>", std::nullopt}, {"<+>", std::nullopt}, {"<4 1>", std::nullopt},
      {"<-1>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_value(c.in), c.want) << c.in;
}

TEST(ToUnicodeHelpers, HexBytes) {
  struct Case {
    const char* in;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"<0041>", std::string("\x00\x41", 2)}, {"<>", std::string()},      {"<041>", std::nullopt},
      {"<+4>", std::string("\x04", 1)},      {"<4+>", std::nullopt},      {"<00 41>", std::nullopt},
      {"<aBcD>", std::string("\xAB\xCD", 2)}, {"<<<0041>", std::string("\x00\x41", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_bytes(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vantrel::font

namespace vantrel::font {
namespace {

TEST(CodeText, OneCodeMapsToAtMostTheCappedText) {
  // Destinations of 3,000 UTF-16 units ("é" and a surrogate pair in turn):
  // cut at a character boundary, whichever way the map was written.
  std::string dest;
  for (int i = 0; i < 1500; ++i) dest += "00E9D83DDE00";
  const std::string cmap = "beginbfchar\n<01> <" + dest + ">\nendbfchar\nbeginbfrange\n<10> <12> <" + dest +
                           ">\nendbfrange\n";
  UnicodeMap m = parse_tounicode_cmap(cmap);
  for (std::uint32_t code : {0x01u, 0x10u, 0x12u}) {
    SCOPED_TRACE(code);
    auto text = m.get_unichr(code);
    ASSERT_TRUE(text);
    EXPECT_LE(text->size(), limits::kMaxCodeTextBytes);
    EXPECT_GT(text->size(), limits::kMaxCodeTextBytes - 4);
    EXPECT_TRUE(text->starts_with("\xC3\xA9\xF0\x9F\x98\x80"));
    // Ends with a whole character.
    std::size_t lead = text->size() - 1;
    while (lead > 0 && (static_cast<unsigned char>((*text)[lead]) & 0xC0) == 0x80) --lead;
    const auto c = static_cast<unsigned char>((*text)[lead]);
    const std::size_t want = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    EXPECT_EQ(text->size() - lead, want);
  }
  std::string name = "a";
  for (int i = 0; i < 3000; ++i) name += "_uni00E9";
  EXPECT_EQ(name2unicode(name).size(), limits::kMaxCodeTextBytes - 1);  // "a" then 2-byte characters
}

}  // namespace
}  // namespace vantrel::font
