// Font construction from typical dictionaries, and the per-glyph questions
// the layout devices ask: decode, to_unichr, char_width.
#include <benchmark/benchmark.h>

#include <string>

#include "font/cid_widths.h"
#include "font/pdf_font.h"

namespace vantrel::font {
namespace {

using model::Array;
using model::Dict;
using model::PDFObject;

// Differences give code 128 the name bullet, 129 fi and 130 fl over the WinAnsi table.
Dict simple_font_dict() {
  Dict enc;
  enc.emplace("BaseEncoding", PDFObject::name("WinAnsiEncoding"));
  enc.emplace("Differences", PDFObject(Array{PDFObject(128), PDFObject::name("bullet"), PDFObject::name("fi"),
                                             PDFObject::name("fl")}));
  Array widths;
  // 224 widths for codes 32 to 255, each 400 + code, so 'A' (65) is 465 wide.
  for (int i = 32; i < 256; ++i) widths.emplace_back(400 + i);
  Dict d;
  d.emplace("Type", PDFObject::name("Font"));
  d.emplace("Subtype", PDFObject::name("TrueType"));
  d.emplace("BaseFont", PDFObject::name("ABCDEF+Arial"));
  d.emplace("Encoding", PDFObject(std::move(enc)));
  d.emplace("FirstChar", PDFObject(32));
  d.emplace("Widths", PDFObject(std::move(widths)));
  return d;
}

// No /Widths, so char_width on this font has no explicit array to read.
Dict standard_spec() {
  Dict d;
  d.emplace("BaseFont", PDFObject::name("Helvetica"));
  d.emplace("Encoding", PDFObject::name("WinAnsiEncoding"));
  return d;
}

// A Type0 font with Identity-H, 2,000 widths as "c [w ...]" runs of 20.
Dict type0_spec() {
  Array w;
  // c runs 0, 20, …, 1980, giving 100 runs of 20 and 2,000 CIDs. CID 310 gets 500 + 310 % 300 =
  // 510.
  for (int c = 0; c < 2000; c += 20) {
    w.emplace_back(c);
    Array run;
    for (int i = 0; i < 20; ++i) run.emplace_back(500 + (c + i) % 300);
    w.emplace_back(std::move(run));
  }
  Dict d;
  d.emplace("Encoding", PDFObject::name("Identity-H"));
  d.emplace("W", PDFObject(std::move(w)));
  // CIDs outside the 2,000 runs take this width of 1000.
  d.emplace("DW", PDFObject(1000));
  return d;
}

// 500 bfchar entries mapping CIDs 1..500 to U+0041 onwards.
std::string tounicode_data() {
  std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n";
  char buf[64];
  for (int block = 0; block < 5; ++block) {
    s += "100 beginbfchar\n";
    for (int i = 0; i < 100; ++i) {
      int cid = block * 100 + i + 1;
      // The destination is 0x41 + cid, so CID 1 maps to U+0042 and CID 500 to U+0235.
      std::snprintf(buf, sizeof buf, "<%04X> <%04X>\n", cid, 0x41 + cid);
      s += buf;
    }
    s += "endbfchar\n";
  }
  s += "endcmap\nend\nend\n";
  return s;
}

// The 45-byte sentence is repeated and then cut to exactly n bytes. The result is ASCII only, so
// every byte is a printable code.
std::string sample_text(std::size_t n) {
  std::string s;
  const std::string words = "The quick brown fox jumps over the lazy dog. ";
  while (s.size() < n) s += words;
  s.resize(n);
  return s;
}

void BM_ConstructSimple(benchmark::State& st) {
  // The dictionary is built once, so each iteration times only font construction.
  const Dict font_dict = simple_font_dict();
  for (auto _ : st) benchmark::DoNotOptimize(PDFCIDFont::create(font_dict, std::nullopt));
}
BENCHMARK(BM_ConstructSimple);

void BM_ConstructSimpleWithSharedEncoding(benchmark::State& st) {
  const Dict font_dict = simple_font_dict();
  // The cid2unicode table of one full build is kept and passed into every timed construction. Set
  // against BM_ConstructSimple, this shows what building the encoding table costs.
  auto shared = PDFCIDFont::create(font_dict, std::nullopt).cid2unicode;
  for (auto _ : st)
    benchmark::DoNotOptimize(
        PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, std::nullopt, std::nullopt, false, std::nullopt, shared));
}
BENCHMARK(BM_ConstructSimpleWithSharedEncoding);

void BM_ConstructStandard14(benchmark::State& st) {
  const Dict font_dict = standard_spec();
  for (auto _ : st) benchmark::DoNotOptimize(PDFCIDFont::create(font_dict, std::nullopt));
}
BENCHMARK(BM_ConstructStandard14);

void BM_ConstructType0(benchmark::State& st) {
  const Dict font_dict = type0_spec();
  for (auto _ : st)
    benchmark::DoNotOptimize(
        PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, std::nullopt, std::nullopt, true, std::nullopt, nullptr));
}
BENCHMARK(BM_ConstructType0);

void BM_ConstructType0WithToUnicode(benchmark::State& st) {
  const Dict font_dict = type0_spec();
  const std::string tu = tounicode_data();
  for (auto _ : st)
    benchmark::DoNotOptimize(
        PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, tu, std::nullopt, true, std::nullopt, nullptr));
}
BENCHMARK(BM_ConstructType0WithToUnicode);

// Per-glyph figures: items processed are glyphs.
void BM_DecodeSimple(benchmark::State& st) {
  // The font is built outside the loop, so only decode is timed.
  const auto f = PDFCIDFont::create(simple_font_dict(), std::nullopt);
  const std::string s = sample_text(64);
  for (auto _ : st) benchmark::DoNotOptimize(f.decode(s));
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(s.size()));
}
BENCHMARK(BM_DecodeSimple);

void BM_DecodeIdentityH(benchmark::State& st) {
  const auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(type0_spec(), std::nullopt, std::nullopt, true,
                                                          std::nullopt, nullptr);
  const std::string s = sample_text(128);
  for (auto _ : st) benchmark::DoNotOptimize(f.decode(s));
  // Identity-H reads two bytes per code, so 128 bytes give 64 glyphs.
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(s.size() / 2));
}
BENCHMARK(BM_DecodeIdentityH);

template <class Fn>
void per_glyph(benchmark::State& st, const PDFCIDFont& f, const std::string& s, Fn fn) {
  // Codes are decoded once before timing, so the loop times only fn. Items count codes, not bytes.
  const auto codes = f.decode(s);
  for (auto _ : st)
    for (auto c : codes) benchmark::DoNotOptimize(fn(f, c));
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(codes.size()));
}

void BM_ToUnichrSimple(benchmark::State& st) {
  per_glyph(st, PDFCIDFont::create(simple_font_dict(), std::nullopt), sample_text(64),
            [](const PDFCIDFont& f, std::uint32_t c) { return f.to_unichr(c); });
}
BENCHMARK(BM_ToUnichrSimple);

void BM_ToUnichrToUnicodeMap(benchmark::State& st) {
  const auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(type0_spec(), tounicode_data(), std::nullopt, true,
                                                          std::nullopt, nullptr);
  std::string s;
  // High byte i >> 8 is 0 for every i up to 64. The low byte is i × 7 % 500, and values above 255
  // keep only their low byte. i = 3 gives code 21; i = 40 gives 280, which becomes 0x18.
  for (int i = 1; i <= 64; ++i) {
    s += static_cast<char>(i >> 8);
    s += static_cast<char>(i * 7 % 500);
  }
  per_glyph(st, f, s, [](const PDFCIDFont& f, std::uint32_t c) { return f.to_unichr(c); });
}
BENCHMARK(BM_ToUnichrToUnicodeMap);

void BM_CharWidthExplicit(benchmark::State& st) {
  per_glyph(st, PDFCIDFont::create(simple_font_dict(), std::nullopt), sample_text(64),
            [](const PDFCIDFont& f, std::uint32_t c) { return f.char_width(c); });
}
BENCHMARK(BM_CharWidthExplicit);

void BM_CharWidthStandard14(benchmark::State& st) {
  per_glyph(st, PDFCIDFont::create(standard_spec(), std::nullopt), sample_text(64),
            [](const PDFCIDFont& f, std::uint32_t c) { return f.char_width(c); });
}
BENCHMARK(BM_CharWidthStandard14);

void BM_CharDispVertical(benchmark::State& st) {
  Dict d;
  // A bare Identity-V dictionary with no widths entries, so char_disp runs on defaults alone.
  d.emplace("Encoding", PDFObject::name("Identity-V"));
  const auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(d, std::nullopt, std::nullopt, true, std::nullopt, nullptr);
  per_glyph(st, f, sample_text(128), [](const PDFCIDFont& f, std::uint32_t c) { return f.char_disp(c); });
}
BENCHMARK(BM_CharDispVertical);

}  // namespace
}  // namespace vantrel::font

namespace vantrel::font {
namespace {

void BM_GetWidths2000(benchmark::State& st) {
  const Dict font_dict = type0_spec();
  // The widths array of type0_spec(), which has 100 runs covering 2,000 CIDs. The dictionary is
  // kept alive so the reference stays valid.
  const auto& w = font_dict.at("W").as_array();
  for (auto _ : st) benchmark::DoNotOptimize(get_widths(w));
  st.SetItemsProcessed(st.iterations() * 2000);
}
BENCHMARK(BM_GetWidths2000);

}  // namespace
}  // namespace vantrel::font
