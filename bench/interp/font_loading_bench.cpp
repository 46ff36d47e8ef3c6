// Per-page font loading on a generated 1,000-page document whose pages all
// name one TrueType font (an embedded font program of about 400 KB and a
// ToUnicode map of 600 codes, both Flate-compressed). "Kept" loads each
// page's resources as the interpreter does, with the document keeping the
// built font; "Rebuilt" gives every page the font dictionary directly, which
// builds the font afresh per page (inflating both streams again), the cost
// of loading without the document's font cache.
#include <zlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "document/document.h"
#include "interp/resources.h"
#include "pdf_file.h"

namespace vantrel::interp {
namespace {

constexpr std::uint32_t kPages = 1000;

std::string deflate(const std::string& data) {
  uLongf n = compressBound(data.size());
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(n);
  return out;
}

void be16(std::string& s, std::uint32_t v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}
void be32(std::string& s, std::uint32_t v) {
  be16(s, v >> 16);
  be16(s, v & 0xFFFF);
}

// A font program with a format-4 'cmap' (U+0020..U+2FFF onto glyphs 1..)
// and a 'glyf' table of 400 KB of half-compressible filler.
std::string font_program() {
  std::string cmap;
  be16(cmap, 0);
  be16(cmap, 1);
  be16(cmap, 3);
  be16(cmap, 1);
  be32(cmap, 12);
  std::string sub;
  const std::uint16_t segs = 2;
  be16(sub, 4);
  be16(sub, 16 + segs * 8);
  be16(sub, 0);
  be16(sub, segs * 2);
  be16(sub, 2);
  be16(sub, 0);
  be16(sub, 0);
  be16(sub, 0x2FFF);  // end codes
  be16(sub, 0xFFFF);
  be16(sub, 0);
  be16(sub, 0x0020);  // start codes
  be16(sub, 0xFFFF);
  be16(sub, static_cast<std::uint16_t>(1 - 0x20));  // deltas
  be16(sub, 1);
  be16(sub, 0);  // range offsets
  be16(sub, 0);
  cmap += sub;

  std::string glyf;
  std::mt19937 rng(7);
  for (std::size_t i = 0; i < 400 * 1024; ++i) glyf += static_cast<char>(i % 2 ? rng() & 0xFF : 0);

  std::string out;
  be32(out, 0x00010000);
  be16(out, 2);
  be16(out, 32);
  be16(out, 1);
  be16(out, 0);
  const std::uint32_t dir_end = 12 + 2 * 16;
  be32(out, 0x636D6170);  // cmap
  be32(out, 0);
  be32(out, dir_end);
  be32(out, static_cast<std::uint32_t>(cmap.size()));
  be32(out, 0x676C7966);  // glyf
  be32(out, 0);
  be32(out, dir_end + static_cast<std::uint32_t>(cmap.size()));
  be32(out, static_cast<std::uint32_t>(glyf.size()));
  return out + cmap + glyf;
}

std::string tounicode_cmap() {
  std::string s =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  char line[64];
  for (int block = 0; block < 6; ++block) {
    s += "100 beginbfchar\n";
    for (int k = 0; k < 100; ++k) {
      const int code = block * 100 + k + 1;
      std::snprintf(line, sizeof line, "<%04X> <%04X>\n", code, 0x4E00 + code);
      s += line;
    }
    s += "endbfchar\n";
  }
  return s + "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

std::string stream_obj(const std::string& data, const std::string& extra) {
  return "<< /Length " + std::to_string(data.size()) + " " + extra + " >>\nstream\n" + data + "\nendstream";
}

std::string build_file() {
  std::map<std::uint32_t, std::string> objs;
  objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objs[3] = "<< /Type /Font /Subtype /TrueType /BaseFont /Shared /FirstChar 32 /LastChar 33 /Widths [500 600] "
            "/FontDescriptor 4 0 R /ToUnicode 6 0 R /Encoding /WinAnsiEncoding >>";
  objs[4] = "<< /Type /FontDescriptor /FontName /Shared /Flags 32 /Descent -200 /FontFile2 5 0 R >>";
  const std::string prog = font_program();
  objs[5] = stream_obj(deflate(prog), "/Filter /FlateDecode /Length1 " + std::to_string(prog.size()));
  objs[6] = stream_obj(deflate(tounicode_cmap()), "/Filter /FlateDecode");
  std::string kids;
  for (std::uint32_t p = 0; p < kPages; ++p) {
    const std::uint32_t id = 10 + p;
    kids += std::to_string(id) + " 0 R ";
    objs[id] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>";
  }
  objs[2] = "<< /Type /Pages /Count " + std::to_string(kPages) + " /Kids [" + kids + "] >>";
  return bench::pdf_file(objs);
}

const std::string& file() {
  static const std::string f = build_file();
  return f;
}

// Every page's resources dictionary, as the page records hold them.
std::vector<model::Dict> page_resources(const document::PDFDocument& doc, bool inline_font) {
  std::vector<model::Dict> out;
  for (std::uint32_t p = 0; p < kPages; ++p) {
    model::Dict res = doc.getobj(10 + p).as_dict().find("Resources")->second.as_dict();
    if (inline_font) {
      model::Dict fonts;
      fonts.insert_or_assign("F1", doc.getobj(3));
      res.insert_or_assign("Font", model::PDFObject(std::move(fonts)));
    }
    out.push_back(std::move(res));
  }
  return out;
}

void run(benchmark::State& state, bool inline_font) {
  std::size_t glyph_checks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = document::PDFDocument::new_with_cache(file(), "", 1024);
    const auto pages = page_resources(*doc, inline_font);
    state.ResumeTiming();
    for (const model::Dict& res : pages) {
      PageResources r = init_resources(res, doc.get());
      glyph_checks += r.fontmap.size();
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kPages),
                                                 benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(glyph_checks);
}

void BM_SharedFontPages_Kept(benchmark::State& state) { run(state, false); }
void BM_SharedFontPages_Rebuilt(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_SharedFontPages_Kept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedFontPages_Rebuilt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::interp
