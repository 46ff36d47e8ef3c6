#include "font/unicode_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::font {
namespace {

const std::string kNbsp = "\xC2\xA0";

TEST(UnicodeMapAdd, SpaceIsNotReplacedByNoBreakSpace) {
  struct Case {
    const char* first;
    const char* second;
    const char* want;
  };
  const Case cases[] = {
      {" ", "\xC2\xA0", " "},
      {"\xC2\xA0", " ", " "},
      {nullptr, "\xC2\xA0", "\xC2\xA0"},
      {"x", "\xC2\xA0", "\xC2\xA0"},
      {"  ", "\xC2\xA0", "\xC2\xA0"},
      {" ", "\xC2\xA0\xC2\xA0", "\xC2\xA0\xC2\xA0"},
  };
  for (const Case& c : cases) {
    UnicodeMap m;
    if (c.first) m.add_cid2unichr(5, c.first);
    m.add_cid2unichr(5, c.second);
    EXPECT_EQ(m.get_unichr(5), std::optional<std::string>(c.want)) << (c.first ? c.first : "(none)");
  }
  // The byte form has no such exception.
  UnicodeMap m;
  m.add_cid2unichr(1, " ");
  m.add_cid2unichr_bytes(1, std::string("\x00\xA0", 2));
  EXPECT_EQ(m.get_unichr(1), kNbsp);
}

TEST(UnicodeMapAdd, Utf16Destinations) {
  struct Case {
    std::string bytes;
    std::string want;
  };
  const Case cases[] = {
      {std::string("\x00\x41\xD8\x35\xDC\x00", 6), "A\xF0\x9D\x90\x80"},  // A, U+1D400
      {std::string("\xDC\x00\x00\x41", 4), "A"},                         // lone low surrogate
      {std::string("\x00\x41\xD8\x35", 4), "A"},                         // high surrogate at the end
      {std::string("\xD8\x35\x00\x41", 4), "A"},                         // high surrogate, no low one
      {std::string("\x00\x41\x00", 3), "A"},                             // odd byte ignored
      {"", ""},
      {std::string("\x4E\x2D\x65\x87", 4), "\xE4\xB8\xAD\xE6\x96\x87"},  // two BMP characters
  };
  for (const Case& c : cases) {
    UnicodeMap m;
    m.add_cid2unichr_bytes(7, c.bytes);
    EXPECT_EQ(m.get_unichr(7), c.want);
  }
}

TEST(UnicodeMapRanges, OffsetsOnTheLastBytes) {
  struct Case {
    std::uint32_t lo, hi;
    std::string dest;
    std::uint32_t cid;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {10, 20, std::string("\x00\x41", 2), 12, "C"},
      {10, 20, std::string("\x00\x41", 2), 21, std::nullopt},
      {10, 20, std::string("\x00\x41", 2), 9, std::nullopt},
      {0, 5, std::string("\x00\xFF", 2), 1, "\xC4\x80"},                 // 00 FF + 1 carries to 01 00
      {0, 5, std::string("\xFF\xFF", 2), 1, std::string("\x00", 1)},     // wraps to 00 00
      {0, 5, std::string("\xD8\x35\xDC\x00", 4), 1, "\xF0\x9D\x90\x81"}, // U+1D401
      {0, 5, "", 3, ""},                                                 // present but empty
      {0, 5, std::string("\x00\x66\x00\x66", 4), 2, "fh"},               // only the last unit moves
      {0, 5, std::string("\x00\x41\x00\x42\x00\x43", 6), 1, "ABD"},      // last four bytes move together
      {5, 1, std::string("\x00\x41", 2), 3, std::nullopt},               // reversed: matches nothing
  };
  for (const Case& c : cases) {
    UnicodeMap m;
    m.add_bf_range(c.lo, c.hi, c.dest);
    EXPECT_EQ(m.get_unichr(c.cid), c.want) << c.lo << ".." << c.hi << " cid " << c.cid;
  }
}

TEST(UnicodeMapRanges, Precedence) {
  UnicodeMap m;
  EXPECT_TRUE(m.is_empty());
  m.add_bf_range(0, 10, std::string("\x00\x41", 2));
  EXPECT_FALSE(m.is_empty());
  m.add_bf_range(0, 10, std::string("\x00\x61", 2));
  m.add_cid2unichr(3, "X");
  EXPECT_EQ(m.get_unichr(3), "X");  // explicit beats range
  EXPECT_EQ(m.get_unichr(4), "E");  // first range wins
}

TEST(IdentityUnicodeMapTest, ScalarValuesOnly) {
  DynUnicodeMap m(IdentityUnicodeMap{});
  EXPECT_EQ(m.get_unichr(65), "A");
  EXPECT_EQ(m.get_unichr(0x1F600), "\xF0\x9F\x98\x80");
  EXPECT_EQ(m.get_unichr(0xD800), std::nullopt);
  EXPECT_EQ(m.get_unichr(0xDFFF), std::nullopt);
  EXPECT_EQ(m.get_unichr(0x110000), std::nullopt);
}

TEST(JisMap, Entries) {
  DynUnicodeMap m(create_jis_unicode_map());
  const auto& inner = std::get<UnicodeMap>(m.value);
  EXPECT_EQ(inner.cid2unichr.size(), 176u);
  EXPECT_EQ(m.get_unichr(0x2421), "\xE3\x81\x81");  // U+3041
  EXPECT_EQ(m.get_unichr(0x2422), "\xE3\x81\x82");  // U+3042
  EXPECT_EQ(m.get_unichr(0x2576), "\xE3\x83\xB6");  // U+30F6
  EXPECT_EQ(m.get_unichr(0x3027), "\xE6\x8C\xA8");  // U+6328
  EXPECT_EQ(m.get_unichr(0x2474), std::nullopt);
}

// The table grows through many rehashes; keys that share their low bits
// (which a mask alone would send to one slot) and the whole 32-bit range
// must all stay reachable, and a later text replaces an earlier one.
TEST(CodeTextMapTest, KeepsEveryKeyThroughGrowth) {
  CodeTextMap m;
  std::vector<std::uint32_t> keys;
  for (std::uint32_t i = 0; i < 20000; ++i) keys.push_back(i << 16);
  for (std::uint32_t i = 0; i < 20000; ++i) keys.push_back(0xFFFFFFFFu - i);
  for (std::uint32_t k : keys) m.insert_or_assign(k, "a" + std::to_string(k));
  for (std::uint32_t k : keys) m.insert_or_assign(k, std::to_string(k));
  ASSERT_EQ(m.size(), keys.size());
  for (std::uint32_t k : keys) {
    const std::string* t = m.find(k);
    ASSERT_NE(t, nullptr) << k;
    EXPECT_EQ(*t, std::to_string(k));
  }
  EXPECT_EQ(m.find(1), nullptr);
  EXPECT_EQ(CodeTextMap().find(0), nullptr);
  std::size_t seen = 0;
  m.for_each([&](std::uint32_t code, const std::string& text) {
    seen += text == std::to_string(code);
  });
  EXPECT_EQ(seen, keys.size());
}

}  // namespace
}  // namespace vantrel::font

namespace vantrel::font {
namespace {

// The range index must answer exactly like the scan in insertion order,
// overlaps, reversed ranges and the ends of the CID space included.
TEST(UnicodeMapRanges, IndexAgreesWithScan) {
  std::uint32_t seed = 12345;
  auto rnd = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 50; ++round) {
    UnicodeMap scan;
    const int n = 1 + static_cast<int>(rnd(30));
    for (int k = 0; k < n; ++k) {
      std::uint32_t lo = rnd(200), hi = lo + rnd(40);
      if (rnd(8) == 0) std::swap(lo, hi);  // reversed, matches nothing
      if (rnd(16) == 0) hi = 0xFFFFFFFFu;
      const char dest[2] = {0, static_cast<char>(k)};
      scan.add_bf_range(lo, hi, std::string_view(dest, 2));
    }
    UnicodeMap indexed = scan;
    indexed.index_ranges();
    for (std::uint32_t cid : {0u, 1u, 50u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
      EXPECT_EQ(indexed.get_unichr(cid), scan.get_unichr(cid)) << "round " << round << " cid " << cid;
    }
    for (std::uint32_t cid = 0; cid < 260; ++cid) {
      ASSERT_EQ(indexed.get_unichr(cid), scan.get_unichr(cid)) << "round " << round << " cid " << cid;
    }
  }
  UnicodeMap m;
  m.add_bf_range(0, 10, std::string("\x00\x41", 2));
  m.index_ranges();
  m.add_bf_range(20, 30, std::string("\x00\x61", 2));  // drops the index
  EXPECT_EQ(m.get_unichr(21), "b");
}

}  // namespace
}  // namespace vantrel::font
