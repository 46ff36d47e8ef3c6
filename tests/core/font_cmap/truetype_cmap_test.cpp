#include "font/truetype_cmap.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "font_cmap/font_fixture.h"

namespace vantrel::font {
namespace {

std::string read_fixture(const char* name) { return test::read_font_fixture(name); }

std::optional<TrueTypeFontError::Kind> error_of(std::string_view data) {
  try {
    create_unicode_map_from_ttf(data);
  } catch (const TrueTypeFontError& e) {
    return e.kind();
  }
  return std::nullopt;
}

// Big-endian byte writer for hand-made fonts.
struct Bytes {
  std::string b;
  Bytes& u16(std::uint32_t v) {
    b.push_back(static_cast<char>(v >> 8));
    b.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  Bytes& raw(std::string_view s) {
    b += s;
    return *this;
  }
};

// A font whose only table is a 'cmap' made of the given encoding records
// (platform, encoding, offset from the cmap start) followed by `body`.
std::string font_with_cmap(const std::vector<std::array<std::uint32_t, 3>>& records, const std::string& body) {
  Bytes cmap;
  cmap.u16(0).u16(static_cast<std::uint32_t>(records.size()));
  for (const auto& r : records) cmap.u16(r[0]).u16(r[1]).u32(r[2]);
  cmap.raw(body);
  Bytes font;
  font.u32(0x00010000).u16(1).u16(16).u16(0).u16(0);
  font.raw("cmap").u32(0).u32(28).u32(static_cast<std::uint32_t>(cmap.b.size()));
  font.raw(cmap.b);
  return font.b;
}

// A format 4 subtable from (start, end, delta, rangeOffset) segments and a glyph array.
std::string format4(const std::vector<std::array<std::uint32_t, 4>>& segs, const std::vector<std::uint32_t>& glyphs = {}) {
  Bytes s;
  const auto n = static_cast<std::uint32_t>(segs.size());
  s.u16(4).u16(16 + 8 * n + 2 * static_cast<std::uint32_t>(glyphs.size())).u16(0);
  s.u16(2 * n).u16(0).u16(0).u16(0);
  for (const auto& g : segs) s.u16(g[1]);
  s.u16(0);
  for (const auto& g : segs) s.u16(g[0]);
  for (const auto& g : segs) s.u16(g[2]);
  for (const auto& g : segs) s.u16(g[3]);
  for (std::uint32_t v : glyphs) s.u16(v);
  return s.b;
}

TEST(TrueTypeCmap, FixtureFonts) {
  UnicodeMap win = create_unicode_map_from_ttf(read_fixture("cmap_win_format4.ttf"));
  EXPECT_EQ(win.get_unichr(36), "A");
  EXPECT_EQ(win.get_unichr(61), "Z");
  EXPECT_EQ(win.get_unichr(35), std::nullopt);
  EXPECT_EQ(win.get_unichr(0), "\xEF\xBF\xBF");  // the closing segment maps 0xFFFF to glyph 0
  EXPECT_EQ(win.cid2unichr.size(), 27u);

  UnicodeMap both = create_unicode_map_from_ttf(read_fixture("cmap_unicode_then_win.ttf"));
  EXPECT_EQ(both.get_unichr(2), "A");              // the later (3, 1) subtable wins
  EXPECT_EQ(both.get_unichr(1), std::nullopt);     // codes are merged first: glyph 1 lost its code
  EXPECT_EQ(both.get_unichr(3), " ");              // space and U+00A0 share a glyph
  EXPECT_EQ(both.get_unichr(4), "B");

  UnicodeMap f0 = create_unicode_map_from_ttf(read_fixture("cmap_unicode_format0.ttf"));
  EXPECT_EQ(f0.get_unichr(1), "a");
  EXPECT_EQ(f0.get_unichr(2), "b");
  EXPECT_EQ(f0.get_unichr(0), std::string(1, '\0'));  // unmapped codes point at glyph 0; the lowest wins

  UnicodeMap f2 = create_unicode_map_from_ttf(read_fixture("cmap_unicode_format2.ttf"));
  EXPECT_EQ(f2.get_unichr(1), "1");
  EXPECT_EQ(f2.get_unichr(2), "\xE8\x85\x80");  // code 0x8140 read as U+8140
  EXPECT_EQ(f2.get_unichr(3), "\xE8\x85\x81");
  EXPECT_EQ(f2.get_unichr(4), "\xE8\x89\x80");  // U+8240

  EXPECT_EQ(error_of(read_fixture("cmap_mac_symbol_only.ttf")), TrueTypeFontError::Kind::CMapNotFound);
  EXPECT_EQ(error_of(read_fixture("cmap_format12_only.ttf")), TrueTypeFontError::Kind::CMapNotFound);
}

TEST(TrueTypeCmap, MalformedFonts) {
  using K = TrueTypeFontError::Kind;
  const std::string one_seg = format4({{0x41, 0x41, 0, 0}, {0xFFFF, 0xFFFF, 1, 0}});
  struct Case {
    const char* what;
    std::string data;
    std::optional<K> want;
  };
  Bytes no_cmap;
  no_cmap.u32(0x00010000).u16(1).u16(0).u16(0).u16(0).raw("glyf").u32(0).u32(28).u32(0);
  Bytes short_dir;  // claims three records, holds one
  short_dir.u32(0x00010000).u16(3).u16(0).u16(0).u16(0).raw("cmap").u32(0).u32(28).u32(0);
  const Case cases[] = {
      {"eleven bytes", std::string(11, '\0'), K::IoError},
      {"no cmap table", no_cmap.b, K::CMapNotFound},
      {"short directory keeps its records; cmap past the end", short_dir.b, K::IoError},
      {"encoding record past the end", font_with_cmap({{3, 1, 12}}, "").substr(0, 36), K::IoError},
      {"range offset past the end", font_with_cmap({{3, 1, 12}}, format4({{0x41, 0x42, 0, 4}})), K::IoError},
      {"subtable header past the end", font_with_cmap({{3, 1, 400}}, one_seg), K::IoError},
      {"rejected record is not read", font_with_cmap({{3, 1, 20}, {1, 0, 9999}}, one_seg), std::nullopt},
      {"segment arrays cut short", font_with_cmap({{0, 3, 12}}, one_seg.substr(0, 20)), K::IoError},
      {"unsupported format in an accepted record", font_with_cmap({{3, 10, 12}}, Bytes().u16(6).u16(0).u16(0).b),
       K::CMapNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.data), c.want) << c.what;
}

TEST(TrueTypeCmap, Format4Details) {
  // Segment 1: codes 0x61..0x63 through the glyph array [5, 0, 7] with
  // idDelta 1; value 0 stays glyph 0. Segment 2: start > end, skipped.
  // idRangeOffset counts from its own field: three fields to the array's start.
  const std::string sub = format4({{0x61, 0x63, 1, 6}, {0x70, 0x60, 0, 0}, {0xFFFF, 0xFFFF, 1, 0}}, {5, 0, 7});
  UnicodeMap m = create_unicode_map_from_ttf(font_with_cmap({{0, 3, 12}}, sub));
  EXPECT_EQ(m.get_unichr(6), "a");
  EXPECT_EQ(m.get_unichr(0), "b");  // 0xFFFF maps to glyph 0 too; the lower code wins
  EXPECT_EQ(m.get_unichr(8), "c");
  EXPECT_EQ(m.cid2unichr.size(), 3u);
}

TEST(TrueTypeCmap, RepeatedRecordsAreReadOnce) {
  // One subtable whose segments overlap over the whole code space (code c ->
  // glyph c + 1), referenced by 2,000 records, and a small one mapping 0x41
  // to glyph 0x4A. Read once per record, the big one alone would exhaust
  // the reader's work budget long before the last record.
  std::vector<std::array<std::uint32_t, 4>> segs(40, {0x0000, 0xFFFE, 1, 0});
  segs.push_back({0xFFFF, 0xFFFF, 1, 0});
  const std::string big = format4(segs);
  const std::string small = format4({{0x41, 0x41, 9, 0}, {0xFFFF, 0xFFFF, 1, 0}});
  struct Case {
    const char* what;
    bool small_last;
    std::optional<std::string> glyph_42, glyph_4a;
  };
  const Case cases[] = {
      {"small subtable last", true, std::nullopt, "A"},
      {"big subtable again after the small one", false, "A", "I"},
  };
  for (const Case& c : cases) {
    const std::uint32_t header = 4 + 8 * 2002;
    const std::uint32_t small_at = header + static_cast<std::uint32_t>(big.size());
    std::vector<std::array<std::uint32_t, 3>> recs(2000, {3, 1, header});
    if (c.small_last) {
      recs.push_back({3, 1, header});
      recs.push_back({3, 1, small_at});
    } else {
      recs.push_back({3, 1, small_at});
      recs.push_back({3, 1, header});
    }
    UnicodeMap m = create_unicode_map_from_ttf(font_with_cmap(recs, big + small));
    EXPECT_EQ(m.get_unichr(0x42), c.glyph_42) << c.what;
    EXPECT_EQ(m.get_unichr(0x4A), c.glyph_4a) << c.what;
  }
}

TEST(TrueTypeCmap, OverlappingSegmentsStopAtTheWorkCap) {
  // 1,000 segments each covering the whole code space (2^26 codes in all),
  // segment k mapping code c to glyph c + k. Reading stops once the cap is
  // spent and keeps the codes read so far: an early segment's mapping of
  // "A" survives, the last segment's is never made.
  std::vector<std::array<std::uint32_t, 4>> segs;
  for (std::uint32_t k = 0; k < 1000; ++k) segs.push_back({0x0000, 0xFFFE, k, 0});
  segs.push_back({0xFFFF, 0xFFFF, 1, 0});
  UnicodeMap m = create_unicode_map_from_ttf(font_with_cmap({{3, 1, 12}}, format4(segs)));
  EXPECT_NE(m.get_unichr(0x41 + 999), "A");
  std::optional<std::string> a;
  for (std::uint32_t k = 0; k < 999 && !a; ++k) {
    if (m.get_unichr(0x41 + k) == "A") a = "A";
  }
  EXPECT_EQ(a, "A");
}

TEST(TrueTypeCmap, EmptySubheadersCountTowardsTheWorkCap) {
  // 768 records at distinct offsets, each a format 2 subtable whose keys
  // reach subheader 8,191 and whose subheaders are all empty: without a
  // charge for them, 17,000 such records in a few megabytes kept the reader
  // busy for seconds. Records come in clusters of 256 (format words 00 02 at
  // every even offset, one shared key 0xFFF8 after them, then zeros for the
  // subheaders); a last record holds a format 4 subtable mapping "A". The
  // cap is spent before it is reached, so nothing is mapped.
  constexpr std::uint32_t kClusters = 3, kPer = 256, kZeros = 518 + 8 * 8192;
  constexpr std::uint32_t kRecords = kClusters * kPer + 1;
  const std::uint32_t header = 4 + 8 * kRecords;
  Bytes body;
  std::vector<std::array<std::uint32_t, 3>> recs;
  for (std::uint32_t c = 0; c < kClusters; ++c) {
    const std::uint32_t start = header + static_cast<std::uint32_t>(body.b.size());
    for (std::uint32_t i = 0; i < kPer; ++i) {
      recs.push_back({3, 1, start + 2 * i});
      body.u16(2);
    }
    body.u16(0xFFF8);
    body.raw(std::string(kZeros, '\0'));
  }
  recs.push_back({3, 1, header + static_cast<std::uint32_t>(body.b.size())});
  body.raw(format4({{0x41, 0x41, 0, 0}, {0xFFFF, 0xFFFF, 1, 0}}));
  EXPECT_EQ(error_of(font_with_cmap(recs, body.b)), TrueTypeFontError::Kind::CMapNotFound);

  // With only eight distinct ones among them (the rest repeat the first, so
  // every offset stays put) the small subtable is still read.
  for (std::size_t k = 8; k + 1 < recs.size(); ++k) recs[k] = recs[0];
  UnicodeMap m = create_unicode_map_from_ttf(font_with_cmap(recs, body.b));
  EXPECT_EQ(m.get_unichr(0x41), "A");
}

}  // namespace
}  // namespace vantrel::font
