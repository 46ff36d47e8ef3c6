// Character codes to text: ToUnicode parsing throughput and the per-code
// cost of decoding string bytes and looking up their text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "font/cmap.h"
#include "font/embedded_cmap.h"
#include "font/encoding_db.h"
#include "font/glyph_names.h"
#include "font/tounicode.h"
#include "font/truetype_cmap.h"
#include "font/unicode_map.h"

namespace {

using namespace vantrel::font;

// A CJK-sized ToUnicode CMap: 16,000 bfchar entries and 4,000 bfrange lines
// (half single-destination, half arrays), in blocks of 100 as writers emit.
const std::string& cjk_tounicode() {
  static const std::string* data = [] {
    auto* s = new std::string(
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    char line[128];
    for (int block = 0; block < 160; ++block) {
      *s += "100 beginbfchar\n";
      for (int i = 0; i < 100; ++i) {
        int cid = block * 100 + i + 1;
        std::snprintf(line, sizeof line, "<%04X> <%04X>\n", cid, 0x4E00 + cid);
        *s += line;
      }
      *s += "endbfchar\n";
    }
    for (int block = 0; block < 40; ++block) {
      *s += "100 beginbfrange\n";
      for (int i = 0; i < 100; ++i) {
        int lo = 0x5000 + (block * 100 + i) * 4;
        if (i % 2 == 0) {
          std::snprintf(line, sizeof line, "<%04X> <%04X> <%04X>\n", lo, lo + 3, 0x8000 + lo);
        } else {
          std::snprintf(line, sizeof line, "<%04X> <%04X> [<%04X> <%04X> <%04X> <%04X>]\n", lo, lo + 3,
                        0x8000 + lo, 0x8001 + lo, 0x8002 + lo, 0x8003 + lo);
        }
        *s += line;
      }
      *s += "endbfrange\n";
    }
    *s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
  }();
  return *data;
}

void BM_ParseToUnicodeCJK(benchmark::State& state) {
  const std::string& data = cjk_tounicode();
  for (auto _ : state) {
    UnicodeMap m = parse_tounicode_cmap(data);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
  state.counters["entries"] = 20000;
  state.counters["bytes"] = static_cast<double>(data.size());
}
BENCHMARK(BM_ParseToUnicodeCJK);

// The same CMap written on one line, as spreadsheet exports write theirs:
// every entry is found among blanks instead of line breaks.
void BM_ParseToUnicodeCJKOneLine(benchmark::State& state) {
  std::string data = cjk_tounicode();
  for (char& c : data)
    if (c == '\n') c = ' ';
  for (auto _ : state) {
    UnicodeMap m = parse_tounicode_cmap(data);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
  state.counters["entries"] = 20000;
}
BENCHMARK(BM_ParseToUnicodeCJKOneLine);

// The same CMap with every token on a line of its own, destination arrays
// included, as some writers break long entries.
void BM_ParseToUnicodeCJKTokenLines(benchmark::State& state) {
  std::string data = cjk_tounicode();
  for (char& c : data)
    if (c == ' ') c = '\n';
  for (auto _ : state) {
    UnicodeMap m = parse_tounicode_cmap(data);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
  state.counters["entries"] = 20000;
}
BENCHMARK(BM_ParseToUnicodeCJKTokenLines);

// An embedded CMap of 4,000 cidrange lines of 4 codes and 4,000 cidchar
// lines, as a subset CJK font's /Encoding stream carries it.
const std::string& subset_cmap_program() {
  static const std::string* data = [] {
    auto* s = new std::string("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapName /Test-H def\n"
                              "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    char line[64];
    for (int block = 0; block < 40; ++block) {
      *s += "100 begincidrange\n";
      for (int i = 0; i < 100; ++i) {
        const int lo = 0x1000 + (block * 100 + i) * 4;
        std::snprintf(line, sizeof line, "<%04X> <%04X> %d\n", lo, lo + 3, lo + 7);
        *s += line;
      }
      *s += "endcidrange\n100 begincidchar\n";
      for (int i = 0; i < 100; ++i) {
        std::snprintf(line, sizeof line, "<%04X> %d\n", 0x8000 + block * 100 + i, block * 100 + i + 1);
        *s += line;
      }
      *s += "endcidchar\n";
    }
    *s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
  }();
  return *data;
}

// The shape of a hostile /Encoding stream: four cidrange lines of 65,536
// four-byte codes each.
const std::string& full_range_cmap_program() {
  static const std::string* data = [] {
    auto* s = new std::string("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapName /Test-H def\n"
                              "4 begincidrange\n");
    char line[64];
    for (int i = 0; i < 4; ++i) {
      std::snprintf(line, sizeof line, "<%04X0000> <%04XFFFF> %d\n", i, i, 1 + i * 70000);
      *s += line;
    }
    *s += "endcidrange\nendcmap\nend\nend\n";
    return s;
  }();
  return *data;
}

DynCMap embedded_map(const std::string& program) {
  std::vector<EmbeddedCMap> chain;
  chain.push_back(parse_embedded_cmap(program));
  return DynCMap(SharedCodeRangeCMap{combine_embedded_cmaps(chain, std::nullopt)});
}

void BM_ParseEmbeddedCMap(benchmark::State& state) {
  const std::string& data = subset_cmap_program();
  for (auto _ : state) {
    EmbeddedCMap m = parse_embedded_cmap(data);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
  state.counters["codes"] = 20000;
}
BENCHMARK(BM_ParseEmbeddedCMap);

void BM_ParseEmbeddedFullRanges(benchmark::State& state) {
  const std::string& data = full_range_cmap_program();
  for (auto _ : state) {
    EmbeddedCMap m = parse_embedded_cmap(data);
    benchmark::DoNotOptimize(m);
  }
  state.counters["codes"] = 4 * 65536;
}
BENCHMARK(BM_ParseEmbeddedFullRanges);

// Codes of the bytes decoded one after another: 1,000 codes of `length`
// bytes spread over the codes a program maps.
std::string shown_codes(std::size_t length, const std::vector<std::uint32_t>& codes) {
  std::string s;
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t c = codes[(static_cast<std::size_t>(i) * 7919) % codes.size()];
    for (std::size_t k = length; k-- > 0;) s.push_back(static_cast<char>((c >> (8 * k)) & 0xFF));
  }
  return s;
}

void decode_codes_bench(benchmark::State& state, const DynCMap& cmap, const std::string& text) {
  std::vector<std::uint32_t> cids;
  cids.reserve(text.size());
  for (auto _ : state) {
    cids.clear();
    cmap.decode(text).drain(cids);
    benchmark::DoNotOptimize(cids.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
  state.counters["found"] = static_cast<double>(cids.size());
}

// Two-byte codes of the subset program: range codes and cidchar codes.
void BM_DecodeEmbeddedCMap(benchmark::State& state) {
  std::vector<std::uint32_t> codes;
  for (std::uint32_t c = 0x1000; c < 0x1000 + 16000; ++c) codes.push_back(c);
  for (std::uint32_t c = 0x8000; c < 0x8000 + 4000; ++c) codes.push_back(c);
  decode_codes_bench(state, embedded_map(subset_cmap_program()), shown_codes(2, codes));
}
BENCHMARK(BM_DecodeEmbeddedCMap);

// Four-byte codes of the full-range program.
void BM_DecodeEmbeddedFullRanges(benchmark::State& state) {
  std::vector<std::uint32_t> codes;
  for (std::uint32_t i = 0; i < 4; ++i)
    for (std::uint32_t c = 0; c < 65536; c += 61) codes.push_back(i << 16 | c);
  decode_codes_bench(state, embedded_map(full_range_cmap_program()), shown_codes(4, codes));
}
BENCHMARK(BM_DecodeEmbeddedFullRanges);

// The subset program's codes through a font whose own CMap maps one code
// and uses the subset program (/UseCMap): Arg 0 with the used ranges copied
// into the font's own table, Arg 1 with the font's range over the shared
// reading of the used stream, as a document reads it.
void BM_DecodeEmbeddedOverUsedCMap(benchmark::State& state) {
  std::vector<std::uint32_t> codes;
  for (std::uint32_t c = 0x1000; c < 0x1000 + 16000; ++c) codes.push_back(c);
  for (std::uint32_t c = 0x8000; c < 0x8000 + 4000; ++c) codes.push_back(c);
  std::vector<EmbeddedCMap> chain;
  chain.push_back(parse_embedded_cmap("1 begincidchar <0042> 9 endcidchar"));
  DynCMap map;
  if (state.range(0) == 0) {
    chain.push_back(parse_embedded_cmap(subset_cmap_program()));
    map = DynCMap(SharedCodeRangeCMap{combine_embedded_cmaps(chain, std::nullopt)});
  } else {
    map = DynCMap(SharedCodeRangeCMap{combine_embedded_cmaps(chain, embedded_map(subset_cmap_program()))});
  }
  decode_codes_bench(state, map, shown_codes(2, codes));
}
BENCHMARK(BM_DecodeEmbeddedOverUsedCMap)->Arg(0)->Arg(1);

// 1,000 two-byte codes of a shown string.
std::string two_byte_text() {
  std::string s;
  for (int i = 0; i < 1000; ++i) {
    int cid = 1 + (i * 37) % 16000;
    s.push_back(static_cast<char>(cid >> 8));
    s.push_back(static_cast<char>(cid & 0xFF));
  }
  return s;
}

void decode_bench(benchmark::State& state, const DynCMap& cmap) { decode_codes_bench(state, cmap, two_byte_text()); }

void BM_DecodeIdentity(benchmark::State& state) { decode_bench(state, DynCMap(IdentityCMap{})); }
BENCHMARK(BM_DecodeIdentity);

// What font construction builds for a CJK two-byte CMap name: one range.
void BM_DecodeCJKRange(benchmark::State& state) {
  CMap m;
  m.add_cid_range(std::string_view("\0\0", 2), "\xFF\xFF", 0);
  decode_bench(state, DynCMap(std::move(m)));
}
BENCHMARK(BM_DecodeCJKRange);

// A map of 16,000 explicit two-byte codes, as a loaded CMap file gives.
void BM_DecodeExplicitTwoByte(benchmark::State& state) {
  CMap m;
  for (int c = 1; c <= 16000; ++c) {
    const char code[2] = {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    m.add_code2cid(std::string_view(code, 2), static_cast<std::uint32_t>(c + 100));
  }
  decode_bench(state, DynCMap(std::move(m)));
}
BENCHMARK(BM_DecodeExplicitTwoByte);

void to_text_bench(benchmark::State& state, const DynUnicodeMap& map, std::uint32_t first, std::uint32_t span) {
  std::size_t bytes = 0;
  std::uint32_t i = 0;
  for (auto _ : state) {
    auto t = map.get_unichr(first + (i++ * 37) % span);
    bytes += t ? t->size() : 0;
    benchmark::DoNotOptimize(t);
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_ToTextExplicit(benchmark::State& state) {
  static const DynUnicodeMap map(parse_tounicode_cmap(cjk_tounicode()));
  to_text_bench(state, map, 1, 16000);
}
BENCHMARK(BM_ToTextExplicit);

// Codes inside the 2,000 single-destination ranges (first one found after
// scanning the ranges before it).
void BM_ToTextRange(benchmark::State& state) {
  static const DynUnicodeMap map(parse_tounicode_cmap(cjk_tounicode()));
  to_text_bench(state, map, 0x5000, 16000);
}
BENCHMARK(BM_ToTextRange);

void BM_ToTextIdentity(benchmark::State& state) {
  static const DynUnicodeMap map(IdentityUnicodeMap{});
  to_text_bench(state, map, 0x4E00, 16000);
}
BENCHMARK(BM_ToTextIdentity);

void BM_Name2Unicode(benchmark::State& state) {
  const char* names[] = {"A", "eacute", "uni4E2D", "f_f_i", "quotedblleft", "u1F600", "a.sc", "zero"};
  std::size_t i = 0;
  for (auto _ : state) {
    std::string t = name2unicode(names[i++ % 8]);
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_Name2Unicode);

void BM_GetEncodingWithDifferences(benchmark::State& state) {
  std::vector<DiffEntry> diff{DiffEntry::code(128)};
  for (const char* n : {"Euro", "bullet", "uni2022", "fi", "fl", "nosuchglyph", "endash", "emdash"}) {
    diff.push_back(DiffEntry::name(n));
  }
  for (auto _ : state) {
    EncodingMap m = EncodingDB::get_encoding("WinAnsiEncoding", &diff);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_GetEncodingWithDifferences);

}  // namespace

namespace {

// A font whose (3, 1) format 4 subtable maps 20,000 CJK code points in
// 2,000 segments of ten through glyph arrays.
std::string cjk_truetype() {
  auto u16 = [](std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v >> 8));
    s.push_back(static_cast<char>(v));
  };
  const std::uint32_t segs = 2001;
  std::string sub;
  u16(sub, 4);
  u16(sub, 0);
  u16(sub, 0);
  u16(sub, 2 * segs);
  u16(sub, 0);
  u16(sub, 0);
  u16(sub, 0);
  for (std::uint32_t i = 0; i < segs; ++i) u16(sub, i + 1 < segs ? 0x4E00 + 16 * i + 9 : 0xFFFF);
  u16(sub, 0);
  for (std::uint32_t i = 0; i < segs; ++i) u16(sub, i + 1 < segs ? 0x4E00 + 16 * i : 0xFFFF);
  for (std::uint32_t i = 0; i < segs; ++i) u16(sub, i + 1 < segs ? 0 : 1);
  for (std::uint32_t i = 0; i < segs; ++i) u16(sub, i + 1 < segs ? 2 * (segs - i) + 20 * i : 0);
  for (std::uint32_t g = 1; g <= 20000; ++g) u16(sub, g);
  std::string font;
  auto u32 = [&](std::uint32_t v) {
    u16(font, v >> 16);
    u16(font, v & 0xFFFF);
  };
  u32(0x00010000);
  u16(font, 1);
  u16(font, 16);
  u16(font, 0);
  u16(font, 0);
  font += "cmap";
  u32(0);
  u32(28);
  u32(12 + static_cast<std::uint32_t>(sub.size()));
  u16(font, 0);
  u16(font, 1);
  u16(font, 3);
  u16(font, 1);
  u32(12);
  return font + sub;
}

void BM_TrueTypeCmapCJK(benchmark::State& state) {
  const std::string font = cjk_truetype();
  for (auto _ : state) {
    UnicodeMap m = create_unicode_map_from_ttf(font);
    benchmark::DoNotOptimize(m);
  }
  UnicodeMap m = create_unicode_map_from_ttf(font);
  state.counters["glyphs"] = static_cast<double>(m.cid2unichr.size());
}
BENCHMARK(BM_TrueTypeCmapCJK);

}  // namespace
