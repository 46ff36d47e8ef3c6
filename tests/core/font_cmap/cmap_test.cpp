/*
 * Tests how a CMap decodes byte strings into CIDs, how explicit codes are filed by length, the
 * identity maps behind DynCMap, and the CMapDB name predicates. Each case builds a fresh map from
 * explicit codes and ranges, decodes the data and compares the CIDs produced. The cases fix the
 * matching rules: longer matches beat shorter ones, explicit codes beat ranges, the first of
 * overlapping ranges wins, and bytes that match nothing are dropped.
 */
#include "font/cmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::font {
namespace {

using Cids = std::vector<std::uint32_t>;

// Collects every CID that decode yields for data. Unmatched bytes yield nothing, so the result can
// be shorter than the input.
Cids decode(const CMap& m, std::string_view data) {
  Cids out;
  m.decode(data).drain(out);
  return out;
}

TEST(CMapDecode, EmptyMapSkipsEveryByte) {
  CMap m;
  // With no codes and no ranges, every byte is skipped, so the result is an empty list rather than
  // an error.
  EXPECT_EQ(decode(m, std::string("\x01\x02\x03", 3)), Cids{});
}

TEST(CMapDecode, LongerCodesAndExplicitCodesWin) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::uint32_t>> codes;
    std::vector<CidRange> ranges;
    std::string data;
    Cids want;
  };
  // Built with an explicit length, since a literal of two zero bytes would end at the first zero.
  const std::string z2("\x00\x00", 2);
  // Worked cases: in the first, bytes 0x01 0x02 read as 0x0102 = 258 and the lone 0x03 is dropped.
  // In the wrapping case, 0xFFFFFFFF + (0x03 - 0x01) wraps to 1. In the mixed case, 0x80 0x02
  // gives 1000 + 2 = 1002.
  const Case cases[] = {
      {"full two-byte range, odd tail skipped", {}, {{z2, "\xFF\xFF", 0}}, "\x01\x02\x03", {258}},
      {"two-byte range beats one-byte code", {{"A", 7}}, {{std::string("A\x00", 2), "A\xFF", 100}}, "A\x05", {105}},
      {"explicit two-byte code beats range", {{"A\x05", 9}}, {{std::string("A\x00", 2), "A\xFF", 100}},
       "A\x05", {9}},
      {"one-byte code used when nothing longer matches", {{"A", 7}}, {{std::string("A\x00", 2), "A\xFF", 100}},
       "A", {7}},
      {"two-byte range never matches 1 or 3 bytes", {}, {{std::string("A\x00", 2), "B\xFF", 0}}, "A", {}},
      {"three bytes inside a two-byte range read as two", {}, {{std::string("A\x00", 2), "B\xFF", 0}},
       std::string("A\x50\x00", 3), {0x50}},
      {"four-byte explicit code", {{"\x81\x30\x81\x30", 42}}, {}, "\x81\x30\x81\x30", {42}},
      {"three-byte range", {}, {{"\x10\x20\x30", "\x10\x20\x3F", 5}}, "\x10\x20\x33", {8}},
      {"end longer than start: a prefix of the end is inside", {}, {{"\x10", std::string("\x20\x00", 2), 0}},
       "\x20\x21\x0F", {0x10}},
      {"range arithmetic wraps modulo 2^32", {}, {{"\x01", "\x05", 0xFFFFFFFFu}}, "\x03", {1}},
      {"first of two overlapping ranges wins", {}, {{"\x01", "\x09", 10}, {"\x01", "\x09", 50}}, "\x02", {11}},
      {"mixed lengths in one string", {{"\x05", 1}}, {{std::string("\x80\x00", 2), "\x80\xFF", 1000}},
       "\x05\x80\x02\x05", {1, 1002, 1}},
  };
  for (const Case& c : cases) {
    CMap m;
    for (const auto& [code, cid] : c.codes) m.add_code2cid(code, cid);
    for (const auto& r : c.ranges) m.add_cid_range(r.start, r.end, r.cid_start);
    EXPECT_EQ(decode(m, c.data), c.want) << c.what;
  }
}

TEST(CMapDecode, RangeBoundsCompareAsUnsignedBytes) {
  CMap m;
  // The range's second byte runs from 0x80 to 0xFF. If bytes compared as signed, 0x7F would sort
  // above 0x80 and match. The byte 0x90 gives 0x90 - 0x80 = 0x10.
  m.add_cid_range(std::string("\x00\x80", 2), std::string("\x00\xFF", 2), 0);
  EXPECT_EQ(decode(m, std::string("\x00\x7F", 2)), Cids{});
  EXPECT_EQ(decode(m, std::string("\x00\x90", 2)), Cids{0x10});
}

// add_code2cid files one-byte codes in code1_to_cid and two-byte codes in code2_to_cid, keyed
// big-endian ("AB" becomes 0x4142). Every other length, the empty code included, goes into the
// string-keyed code_to_cid. Adding a code again replaces its CID.
TEST(CMapTables, AddCode2CidSortsByLength) {
  CMap m;
  m.add_code2cid("A", 1);
  m.add_code2cid("AB", 2);
  m.add_code2cid("ABC", 3);
  m.add_code2cid("", 4);
  m.add_code2cid("A", 5);  // replaces
  EXPECT_EQ(m.code1_to_cid.at('A'), 5u);
  EXPECT_EQ(m.code2_to_cid.at(0x4142), 2u);
  EXPECT_EQ(m.code_to_cid.at("ABC"), 3u);
  EXPECT_EQ(m.code_to_cid.at(""), 4u);  // stored, but no lookup can reach it

  // explicit_mappings lists one-byte codes, then two-byte codes, then the rest. The order inside
  // the last table is not fixed, so only the lengths of the last two entries are summed.
  auto em = m.explicit_mappings();
  ASSERT_EQ(em.size(), 4u);
  EXPECT_EQ(em[0], (std::pair<std::string, std::uint32_t>{"A", 5}));
  EXPECT_EQ(em[1], (std::pair<std::string, std::uint32_t>{"AB", 2}));
  EXPECT_EQ(em[2].first.size() + em[3].first.size(), 3u);  // "ABC" and "" in table order
}

TEST(CMapTables, NameAndRangeEntries) {
  CMap m;
  EXPECT_EQ(m.name(), nullptr);
  m.attrs["CMapName"] = "UniJIS-UCS2-H";
  ASSERT_NE(m.name(), nullptr);
  EXPECT_EQ(*m.name(), "UniJIS-UCS2-H");
  m.add_cid_range("\x01", "\x02", 7);
  // A start that is longer than the end and greater than it is still stored exactly as given.
  m.add_cid_range(std::string_view("\x10\x00", 2), "\x0F", 9);  // no check of the arguments
  auto r = m.range_entries();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1], std::make_tuple(std::string("\x10\x00", 2), std::string("\x0F"), 9u));
}

// IdentityCMap reads two bytes big-endian per CID and drops an odd last byte. IdentityCMapByte
// reads one byte per CID. A default DynCMap decodes nothing and is horizontal.
TEST(IdentityCMaps, DecodeAndDispatch) {
  const std::string data("\x00\x41\x00\x42\x01", 5);
  EXPECT_EQ(DynCMap(IdentityCMap{}).decode_all(data), (Cids{65, 66}));
  EXPECT_EQ(DynCMap(IdentityCMapByte{}).decode_all(std::string("\x00\x41", 2)), (Cids{0, 65}));
  EXPECT_EQ(DynCMap(IdentityCMapByte{}).decode_all(""), Cids{});
  EXPECT_EQ(DynCMap(IdentityCMap{}).decode_all("\x01"), Cids{});

  DynCMap dflt;
  EXPECT_FALSE(dflt.is_vertical());
  EXPECT_EQ(dflt.decode_all("abc"), Cids{});
  EXPECT_TRUE(DynCMap(IdentityCMap{true}).is_vertical());
  CMap v;
  v.set_vertical(true);
  EXPECT_TRUE(DynCMap(std::move(v)).is_vertical());
}

// The predicates are case sensitive, so "identity-h" matches none of them. The bare names "H" and
// "V" count as CJK two-byte CMaps, while "UniJIS-UCS2-HW-H" does not.
TEST(CMapDBNames, Tests) {
  struct Case {
    const char* name;
    bool vertical, identity, identity_byte, cjk;
  };
  const Case cases[] = {
      {"H", false, false, false, true},
      {"V", true, false, false, true},
      {"Identity-H", false, true, false, false},
      {"Identity-V", true, true, false, false},
      {"DLIdent-V", true, true, false, false},
      {"OneByteIdentityV", true, false, true, false},
      {"OneByteIdentityH", false, false, true, false},
      {"UniJIS-UCS2-V", true, false, false, true},
      {"KSCms-UHC-H", false, false, false, true},
      {"UniCNS-UTF16-H", false, false, false, true},
      {"UniJIS-UCS2-HW-H", false, false, false, false},
      {"identity-h", false, false, false, false},
      {"", false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMapDB::is_vertical(c.name), c.vertical) << c.name;
    EXPECT_EQ(CMapDB::is_identity_cmap(c.name), c.identity) << c.name;
    EXPECT_EQ(CMapDB::is_identity_cmap_byte(c.name), c.identity_byte) << c.name;
    EXPECT_EQ(CMapDB::is_cjk_2byte_cmap(c.name), c.cjk) << c.name;
  }
}

}  // namespace
}  // namespace vantrel::font
