/*
 * Tests reading ToUnicode CMaps into a UnicodeMap, the tokenizer beneath that, and the cap on one
 * code's text. Most cases feed CMap text to parse_tounicode_cmap and compare the get_unichr
 * results gathered by texts; others look at cid2unichr or ranges directly. Entries count only
 * inside bfchar, bfrange, cidchar or cidrange blocks, and a later entry for a code replaces an
 * earlier one whichever block it came from, except that a cidchar no-break space leaves an earlier
 * bfchar space. Input cut off partway still keeps the entries completed before the cut.
 */
#include "font/tounicode.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "error/input_limits.h"
#include "font/cmap_tokens.h"
#include "font/glyph_names.h"

namespace vantrel::font {
namespace {

// Every code 0..0xFF (and the few extra asked for) that has a text.
std::map<std::uint32_t, std::string> texts(const UnicodeMap& m, std::initializer_list<std::uint32_t> extra = {}) {
  std::map<std::uint32_t, std::string> out;
  // A code is recorded only when get_unichr gives a text, so unmapped codes are absent while a
  // code mapped to an empty string is kept as "".
  auto put = [&](std::uint32_t c) {
    if (auto t = m.get_unichr(c)) out[c] = *t;
  };
  // Codes above 0xFF are looked at only when passed in extra.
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
  // <041> reads as 0x0410, <1> as code 0x10, and the range <2>..<21> with <004> covers 0x20..0x21
  // from 0x0040, giving "@" and "A". A one-byte destination such as <41> is a code point, not
  // UTF-16; the odd <004142> keeps only 0x0041, and its range steps to 0x0042. A cidchar 55296 is
  // a surrogate and maps nothing, "+67" reads as 67, and "x" is rejected. A stray endbfrange
  // between blocks is ignored, and a second beginbfrange before closing just carries on.
  const Case cases[] = {
      {"bfchar", "1 beginbfchar\n<0003> <0020>\nendbfchar\n", {{3, " "}}},
      {"two pairs on one line", "beginbfchar\n<0001> <0041> <0002> <0042>\nendbfchar", {{1, "A"}, {2, "B"}}},
      {"unpaired last sequence ignored", "beginbfchar\n<0001> <0041> <0002>\nendbfchar", {{1, "A"}}},
      {"whole block on one line", "2 beginbfchar <01> <0041> <02> <0042> endbfchar\n", {{1, "A"}, {2, "B"}}},
      {"entry before the block", "<01> <0041>\n1 beginbfchar\nendbfchar", {}},
      {"surrogate pair destination", "beginbfchar\n<01> <D835DC00>\nendbfchar", {{1, "\xF0\x9D\x90\x80"}}},
      {"blanks inside brackets", "beginbfchar\n<0 1> <00\n41 >\n<02> <>\nendbfchar", {{1, "A"}, {2, ""}}},
      {"unreadable strings skipped", "beginbfchar\n<zz> <0041>\n<+03> <0043>\n<04> <04x1>\n<05> <0045>\nendbfchar",
       {{5, "E"}}},
      {"odd digit counts followed by 0",
       "beginbfchar\n<04> <041>\n<1> <0042>\nendbfchar\nbeginbfrange\n<2> <21> <004>\nendbfrange",
       {{4, "\xD0\x90"}, {0x10, "B"}, {0x20, "@"}, {0x21, "A"}}},
      {"literal strings", "beginbfchar\n(\\001) (\\000A)\n(\\002) <0042>\nendbfchar", {{1, "A"}, {2, "B"}}},
      {"comments", "beginbfchar % <01> <0058>\n<01> <0041>%<02> <0058>\n<03> <0043>\nendbfchar",
       {{1, "A"}, {3, "C"}}},
      {"unclosed bfchar still counts", "beginbfchar\n<05> <0045>\n", {{5, "E"}}},
      {"destination cut by the end maps nothing", "beginbfchar\n<05> <0045>\n<41> (abc", {{5, "E"}}},
      {"hex destination cut by the end", "beginbfchar\n<05> <0045>\n<41> <00", {{5, "E"}}},
      {"code cut by the end", "beginbfchar\n<05> <0045>\n<4", {{5, "E"}}},
      {"array element cut by the end", "beginbfrange\n<00> <01> [<0041> <00", {{0, "A"}}},
      {"range destination cut by the end", "beginbfrange\n<00> <01> <0041>\n<02> <03> (ab", {{0, "A"}, {1, "B"}}},
      {"closed string at the very end", "beginbfchar\n<05> <0045>", {{5, "E"}}},
      {"carriage returns only", "1 beginbfchar\r<0003> <0020>\r<0004>\r<0044>\rendbfchar\r", {{3, " "}, {4, "D"}}},
      {"CRLF and indentation", "  1 beginbfchar \r\n\t<04> <0044>\r\n  endbfchar  \r\n", {{4, "D"}}},
      {"closing word after a stray word", "beginbfchar\n<04> <0044>\nx endbfchar\n<05> <0045>\n", {{4, "D"}}},
      {"bfrange array form", "beginbfrange\n<0000> <0002> [<0041> <0042> <0043>]\nendbfrange",
       {{0, "A"}, {1, "B"}, {2, "C"}}},
      {"bfrange array over several lines", "beginbfrange\n<0000> <0002> [<0041>\n<0042>\r\n<0043>\n]\nendbfrange",
       {{0, "A"}, {1, "B"}, {2, "C"}}},
      {"bfrange entry split before its array", "beginbfrange\n<0000> <0002>\n[<0041> <0042> <0043>]\nendbfrange",
       {{0, "A"}, {1, "B"}, {2, "C"}}},
      {"bfrange entry one token a line", "beginbfrange\n<0000>\n<0002>\n<0041>\nendbfrange",
       {{0, "A"}, {1, "B"}, {2, "C"}}},
      {"bfrange array longer than the range", "beginbfrange\n<0000> <0001> [<0041> <0042> <0043>]\nendbfrange",
       {{0, "A"}, {1, "B"}}},
      {"bfrange array with a bad element", "beginbfrange\n<0000> <0002> [<0041> <zz> <0043>]\nendbfrange",
       {{0, "A"}, {2, "C"}}},
      {"bfrange single destination", "beginbfrange\n<0000> <0002> <0041>\nendbfrange",
       {{0, "A"}, {1, "B"}, {2, "C"}}},
      {"bfrange without its closing word", "beginbfrange\n<0000> <0002> <0041>\n", {{0, "A"}, {1, "B"}, {2, "C"}}},
      {"bfrange reopened before closing", "beginbfrange\n<0000> <0001> <0041>\nbeginbfrange\n<10> <10> <005A>\nendbfrange",
       {{0, "A"}, {1, "B"}, {0x10, "Z"}}},
      {"bfrange with two strings only", "beginbfrange\n<00> <02>\nendbfrange", {}},
      {"bfrange reversed", "beginbfrange\n<02> <00> <0041>\n<03> <01> [<0041>]\nendbfrange", {}},
      {"bfrange block with CRLF and blank lines", "1 beginbfrange\r\n\r\n <00> <01> <0041> \r\n\r\nendbfrange\r\n",
       {{0, "A"}, {1, "B"}}},
      {"two bfrange blocks", "beginbfrange\n<00> <00> [<0041>]\nendbfrange\nendbfrange\n"
       "beginbfrange\n<01> <01> <0042>\nendbfrange", {{0, "A"}, {1, "B"}}},
      {"opening word at the end", "beginbfrange", {}},
      {"one-byte destinations are code points",
       "beginbfchar\n<01> <41>\n<02> <E9>\nendbfchar\nbeginbfrange\n<10> <12> <61>\n<20> <21> [<62> <00>]\nendbfrange",
       {{1, "A"}, {2, "\xC3\xA9"}, {0x10, "a"}, {0x11, "b"}, {0x12, "c"}, {0x20, "b"}, {0x21, std::string("\0", 1)}}},
      {"odd destinations drop their last byte", "beginbfchar\n<01> <004142>\nendbfchar\nbeginbfrange\n<10> <11> <004142>\nendbfrange",
       {{1, "A"}, {0x10, "A"}, {0x11, "B"}}},
      {"cidchar", "begincidchar\n<0041> 66\n<0042> 55296\n<0043> +67\n<0044> x\nendcidchar",
       {{0x41, "B"}, {0x43, "C"}}},
      {"cidchar over lines", "begincidchar\n<0041>\n66 <0042>\n\n67\nendcidchar", {{0x41, "B"}, {0x42, "C"}}},
      {"cidrange", "begincidrange\n<0010> <0012> 65\n<0030> <002F> 65\nendcidrange",
       {{0x10, "A"}, {0x11, "B"}, {0x12, "C"}}},
      {"cidrange skips surrogates", "begincidrange\n<0001> <0003> 57343\nendcidrange",
       {{0x02, "\xEE\x80\x80"}, {0x03, "\xEE\x80\x81"}}},
      {"later cidchar replaces bfchar", "beginbfchar\n<01> <0041>\nendbfchar\nbegincidchar\n<01> 66\nendcidchar",
       {{1, "B"}}},
      {"later bfchar replaces cidchar", "begincidchar\n<01> 66\nendcidchar\nbeginbfchar\n<01> <0041>\nendbfchar",
       {{1, "A"}}},
      {"cidchar nbsp keeps bfchar space", "beginbfchar\n<01> <0020>\nendbfchar\nbegincidchar\n<01> 160\nendcidchar",
       {{1, " "}}},
      {"cidchar nbsp keeps bfchar space, ranges about",
       "beginbfchar\n<01> <0020>\n<02> <00A0>\nendbfchar\nbegincidchar\n<01> 160\n<02> 32\nendcidchar\n"
       "beginbfrange\n<05> <05> <0041>\nendbfrange",
       {{1, " "}, {2, " "}, {5, "A"}}},
      {"later bfchar over an earlier array", "beginbfrange\n<01> <01> [<0058>]\nendbfrange\nbeginbfchar\n<01> <0041>\nendbfchar",
       {{1, "A"}}},
      {"later array over an earlier bfchar", "beginbfchar\n<01> <0041>\nendbfchar\nbeginbfrange\n<01> <01> [<0058>]\nendbfrange",
       {{1, "X"}}},
      {"later range over an earlier bfchar",
       "beginbfchar\n<01> <0041>\n<05> <0045>\nendbfchar\nbeginbfrange\n<00> <02> <0061>\nendbfrange",
       {{0, "a"}, {1, "b"}, {2, "c"}, {5, "E"}}},
      {"later bfchar over an earlier range",
       "beginbfrange\n<00> <02> <0061>\nendbfrange\nbeginbfchar\n<01> <0041>\nendbfchar",
       {{0, "a"}, {1, "A"}, {2, "c"}}},
      {"bfchar between two ranges",
       "beginbfrange\n<00> <03> <0061>\nendbfrange\nbeginbfchar\n<01> <0041>\n<02> <0042>\nendbfchar\n"
       "beginbfrange\n<02> <02> <0078>\nendbfrange",
       {{0, "a"}, {1, "A"}, {2, "x"}, {3, "d"}}},
      {"later of overlapping ranges", "beginbfrange\n<00> <09> <0030>\n<03> <04> <0041>\nendbfrange",
       {{0, "0"}, {1, "1"}, {2, "2"}, {3, "A"}, {4, "B"}, {5, "5"}, {6, "6"}, {7, "7"}, {8, "8"}, {9, "9"}}},
      {"invalid UTF-8 around entries", "beginbfchar\n<01> <0041> \xFF\xFE\n\xC3\n<02> <0042>\nendbfchar",
       {{1, "A"}, {2, "B"}}},
  };
  // In the digits case the range 0..9 from 0x30 is overridden only at 3 and 4, so 5 still reads
  // "5" from 0x30 + 5. A cidrange from 57343 gives code 1 the surrogate 0xDFFF, which is skipped,
  // and codes 2 and 3 get 0xE000 and 0xE001 with no shift. A later cidchar 160 leaves an earlier
  // bfchar space, yet a later cidchar 32 does replace a bfchar 0x00A0.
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
    // 0x3ED is added because the first case maps it and texts otherwise looks only at 0..0xFF.
    const Texts want = texts(lines, {0x3ED});
    // Guards against every variant matching merely because the original maps nothing.
    ASSERT_FALSE(want.empty()) << c.what;
    std::string blanks = c.data;
    for (char& ch : blanks)
      if (ch == '\n') ch = ' ';
    std::string crs = c.data;
    for (char& ch : crs)
      if (ch == '\n') ch = '\r';
    // For example "<0020>\n<0011>" becomes "<0020><0011>", while "endbfchar\nendcmap" gets a blank
    // because no bracket is near the break.
    std::string tight;  // no blank next to a bracket
    for (std::size_t i = 0; i < c.data.size(); ++i) {
      // A break is dropped when a closing '>' or ']' stands before it or an opening '<' or '['
      // after it.
      const bool bracket_near = (i > 0 && (c.data[i - 1] == '>' || c.data[i - 1] == ']')) ||
                                (i + 1 < c.data.size() && (c.data[i + 1] == '<' || c.data[i + 1] == '['));
      if (c.data[i] == '\n' && bracket_near) continue;
      tight += c.data[i] == '\n' ? ' ' : c.data[i];
    }
    EXPECT_EQ(texts(parse_tounicode_cmap(blanks), {0x3ED}), want) << c.what << " (blanks)";
    EXPECT_EQ(texts(parse_tounicode_cmap(crs), {0x3ED}), want) << c.what << " (carriage returns)";
    EXPECT_EQ(texts(parse_tounicode_cmap(tight), {0x3ED}), want) << c.what << " (tight)";
  }
  // A stray word breaks the entry it stands in; a block word still counts.
  EXPECT_EQ(texts(parse_tounicode_cmap("1 beginbfchar <04> <0044> x endbfchar <05> <0045>")), (Texts{{4, "D"}}));
  EXPECT_EQ(texts(parse_tounicode_cmap("beginbfrange <00> <00> <0041> x <01> <01> <0042> endbfrange")),
            (Texts{{0, "A"}, {1, "B"}}));
  // An array still open at endbfrange keeps the elements read so far, for codes 0 and 1.
  EXPECT_EQ(texts(parse_tounicode_cmap("beginbfrange <00> <01> [<0041> <0042> endbfrange")),
            (Texts{{0, "A"}, {1, "B"}}));
  // The range <00> <01> takes the array's first two elements; <02> <02> <0043> sit inside the
  // array as extra elements, so code 2 gets nothing.
  EXPECT_EQ(texts(parse_tounicode_cmap("beginbfrange <00> <01> [<0041> <0042> <02> <02> <0043>] endbfrange")),
            (Texts{{0, "A"}, {1, "B"}}));
}

// The Thai map of a real file: a range over 256 codes and, after it, a
// one-code range inside it. The later one gives that code its text.
TEST(ToUnicode, LaterOverlappingRangeWins) {
  // A range's destination grows by the whole offset, not just its last byte: 0x12F is 0x30 past
  // 0xFF, so it reads 0x0E0B + 0x30 = 0x0E3B, and 0x1FF reads 0x0E0B + 0x100 = 0x0F0B.
  const UnicodeMap m = parse_tounicode_cmap(
      "2 beginbfrange\n<00ff> <01ff> <0e0b>\n<0130> <0130> <0e40>\nendbfrange\n");
  EXPECT_EQ(m.get_unichr(0x130), "\xE0\xB9\x80");  // U+0E40
  EXPECT_EQ(m.get_unichr(0x12F), "\xE0\xB8\xBB");  // U+0E3B, from the first range
  EXPECT_EQ(m.get_unichr(0x131), "\xE0\xB8\xBD");  // U+0E3D
  EXPECT_EQ(m.get_unichr(0x1FF), "\xE0\xBC\x8B");  // U+0F0B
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
  // The header's def lines and codespacerange add no attrs and leave vertical false; only the
  // bfchar and bfrange blocks give texts.
  EXPECT_TRUE(m.attrs.empty());
  EXPECT_FALSE(m.vertical);
  EXPECT_EQ(texts(m), (Texts{{3, " "}, {0x11, "."}, {0x24, "A"}, {0x25, "B"}, {0x26, "C"}}));
}

TEST(ToUnicode, RangeSpansAreCapped) {
  // A cidrange of 2^32 codes maps 65,536 of them and never runs past U+10FFFF.
  UnicodeMap a = parse_tounicode_cmap("begincidrange\n<00000000> <FFFFFFFF> 32\nendcidrange\n");
  // Code c reads 32 + c, so the 65,536 codes from 0 reach 32 + 0xFFFF = 0x1001F, and the 2048
  // whose values fall in 0xD800..0xDFFF are dropped.
  EXPECT_EQ(a.cid2unichr.size(), 65536u - 2048u);  // less the surrogate code points
  EXPECT_EQ(a.get_unichr(0xFFFF), "\xF0\x90\x80\x9F");  // U+1001F
  EXPECT_EQ(a.get_unichr(0x10000), std::nullopt);

  // 1114110 is 0x10FFFE, so codes 0 and 1 reach the last code point and the rest of the range adds
  // nothing.
  UnicodeMap b = parse_tounicode_cmap("begincidrange\n<0000> <FFFF> 1114110\nendcidrange\n");
  EXPECT_EQ(b.cid2unichr.size(), 2u);  // U+10FFFE and U+10FFFF

  // Many such lines together stop at the total: 20 lines of 65,536 codes
  // each would otherwise fill 1.3 million entries from 500 bytes.
  std::string many = "begincidrange\n";
  // Line i covers codes 0x(i+10)0000 to 0x(i+10)FFFF, so 0x100000..0x10FFFF for i = 0, each
  // starting from 65536 = 0x10000.
  for (int i = 0; i < 20; ++i) many += "<" + std::to_string(i + 10) + "0000> <" + std::to_string(i + 10) + "FFFF> 65536\n";
  many += "endcidrange\n";
  UnicodeMap d = parse_tounicode_cmap(many);
  EXPECT_EQ(d.cid2unichr.size(), limits::kMaxCidRangeEntries);
  EXPECT_EQ(d.get_unichr(0x100000), "\xF0\x90\x80\x80");  // U+10000
  // 0x290000 is the twentieth line's first code; it stays unmapped because the total is reached
  // before that line.
  EXPECT_EQ(d.get_unichr(0x290000), std::nullopt);

  // A bfrange is kept as one stored range rather than expanded, its end cut to 0xFFFF so it spans
  // 65,536 codes from 0.
  UnicodeMap c = parse_tounicode_cmap("beginbfrange\n<00000000> <FFFFFFFF> <0041>\nendbfrange\n");
  ASSERT_EQ(c.ranges.size(), 1u);
  EXPECT_EQ(c.ranges[0].cid_end, 0xFFFFu);
  EXPECT_TRUE(c.get_unichr(0xFFFF).has_value());
  EXPECT_FALSE(c.get_unichr(0x10000).has_value());
}

TEST(CMapTokens, Kinds) {
  // Names lose the slash; "def", numbers and block words are Word; "<<", ">>", braces and a stray
  // ")" are Other. A hex string keeps its raw text with blanks and line breaks, a literal string
  // keeps balanced inner parentheses and escapes unprocessed, "<>" is an empty hex string, and
  // "%c" up to the line end yields no token.
  CMapTokenizer toks("/CMapName/X def%c\n<<>>[<01\n 02>(a(b)\\)c)]{x}1 beginbfchar<>)");
  std::vector<std::pair<CMapTokenKind, std::string>> got;
  CMapToken t;
  while (toks.next(t)) got.emplace_back(t.kind, std::string(t.text));
  using P = std::pair<CMapTokenKind, std::string>;
  using K = CMapTokenKind;
  const std::vector<P> want = {
      P{K::Name, "CMapName"}, P{K::Name, "X"},      P{K::Word, "def"},           P{K::Other, "<<"},
      P{K::Other, ">>"},      P{K::ArrayOpen, "["}, P{K::HexString, "01\n 02"},  P{K::LiteralString, "a(b)\\)c"},
      P{K::ArrayClose, "]"},  P{K::Other, "{"},     P{K::Word, "x"},             P{K::Other, "}"},
      P{K::Word, "1"},        P{K::Word, "beginbfchar"}, P{K::HexString, ""},    P{K::Other, ")"},
  };
  EXPECT_EQ(got, want);
  // An unclosed string runs to the end.
  CMapTokenizer open("<0041");
  ASSERT_TRUE(open.next(t));
  EXPECT_EQ(t.kind, K::HexString);
  EXPECT_EQ(t.text, "0041");
  EXPECT_FALSE(open.next(t));
}

// string_token_bytes decodes a token to bytes and fails on a bad character; string_token_value
// reads the bytes as a big-endian number, nullopt when empty or too big for 32 bits. Leading zero
// bytes don't count: "00000000FFFFFFFF" is 8 bytes yet gives 0xFFFFFFFF, while "0100000000" gives
// none.
TEST(CMapTokens, Strings) {
  struct Case {
    CMapTokenKind kind;
    const char* in;
    std::optional<std::string> bytes;
    std::optional<std::uint32_t> value;
  };
  using K = CMapTokenKind;
  const Case cases[] = {
      {K::HexString, "0041", std::string("\x00\x41", 2), 0x41},
      {K::HexString, "00 4\n1", std::string("\x00\x41", 2), 0x41},
      {K::HexString, "", std::string(), std::nullopt},
      // A lone last digit is followed by 0, as in every other hex string.
      {K::HexString, "041", std::string("\x04\x10", 2), 0x0410},
      {K::HexString, "4", std::string("\x40"), 0x40},
      {K::HexString, "0 4 1", std::string("\x04\x10", 2), 0x0410},
      {K::HexString, "FFFFFFFF0", std::string("\xFF\xFF\xFF\xFF\x00", 5), std::nullopt},
      {K::HexString, "04z", std::nullopt, std::nullopt},
      {K::HexString, "+4", std::nullopt, std::nullopt},
      {K::HexString, "aBcD", std::string("\xAB\xCD", 2), 0xABCD},
      {K::HexString, "00000000FFFFFFFF", std::string("\0\0\0\0\xFF\xFF\xFF\xFF", 8), 0xFFFFFFFFu},
      {K::HexString, "0100000000", std::string("\x01\0\0\0\0", 5), std::nullopt},
      {K::LiteralString, "A\\101\\n\\\\", std::string("AA\n\\"), 0x41410A5Cu},
      {K::LiteralString, "\\001", std::string("\x01"), 1},
      {K::LiteralString, "a\\\nb", std::string("ab"), 0x6162},
  };
  for (const Case& c : cases) {
    const CMapToken t{c.kind, c.in};
    std::string bytes;
    const bool ok = string_token_bytes(t, bytes);
    EXPECT_EQ(ok ? std::optional<std::string>(bytes) : std::nullopt, c.bytes) << c.in;
    EXPECT_EQ(string_token_value(t), c.value) << c.in;
  }
  // word_value takes decimal digits with an optional '+' up to 0xFFFFFFFF; 4294967296 is one past
  // that, and "1x" and "" give none.
  EXPECT_EQ(word_value("+12"), 12u);
  EXPECT_EQ(word_value("4294967295"), 0xFFFFFFFFu);
  EXPECT_EQ(word_value("4294967296"), std::nullopt);
  EXPECT_EQ(word_value("1x"), std::nullopt);
  EXPECT_EQ(word_value(""), std::nullopt);
}

}  // namespace
}  // namespace vantrel::font

namespace vantrel::font {
namespace {

TEST(CodeText, OneCodeMapsToAtMostTheCappedText) {
  // Destinations of 3,000 UTF-16 units ("é" and a surrogate pair in turn):
  // cut at a character boundary, whichever way the map was written.
  std::string dest;
  // Each repeat adds one UTF-16 unit for 00E9 and the pair D83D DE00, which become 2 + 4 = 6 UTF-8
  // bytes, so 1500 repeats would give 9000 bytes before the cap.
  for (int i = 0; i < 1500; ++i) dest += "00E9D83DDE00";
  const std::string cmap = "beginbfchar\n<01> <" + dest + ">\nendbfchar\nbeginbfrange\n<10> <12> <" + dest +
                           ">\nendbfrange\n";
  UnicodeMap m = parse_tounicode_cmap(cmap);
  // 0x10 and 0x12 are the first and last codes of the range, whose texts are capped as well.
  for (std::uint32_t code : {0x01u, 0x10u, 0x12u}) {
    SCOPED_TRACE(code);
    auto text = m.get_unichr(code);
    ASSERT_TRUE(text);
    EXPECT_LE(text->size(), limits::kMaxCodeTextBytes);
    // Cutting only at a character boundary loses at most 3 bytes below the cap, hence this lower
    // bound.
    EXPECT_GT(text->size(), limits::kMaxCodeTextBytes - 4);
    EXPECT_TRUE(text->starts_with("\xC3\xA9\xF0\x9F\x98\x80"));
    // Ends with a whole character.
    std::size_t lead = text->size() - 1;
    while (lead > 0 && (static_cast<unsigned char>((*text)[lead]) & 0xC0) == 0x80) --lead;
    // lead is the last byte that is not a continuation byte; it gives the character's length, 1
    // below 0x80, 4 from 0xF0, 3 from 0xE0, else 2, and the text must end exactly that many bytes
    // after it.
    const auto c = static_cast<unsigned char>((*text)[lead]);
    const std::size_t want = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    EXPECT_EQ(text->size() - lead, want);
  }
  std::string name = "a";
  // Each "_uni00E9" component adds one 2-byte character after the 1-byte "a"; 3000 of them far
  // exceed the cap.
  for (int i = 0; i < 3000; ++i) name += "_uni00E9";
  EXPECT_EQ(name2unicode(name).size(), limits::kMaxCodeTextBytes - 1);  // "a" then 2-byte characters
}

}  // namespace
}  // namespace vantrel::font
