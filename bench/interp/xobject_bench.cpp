// Cost of the XObject and marked-content operator families through the
// interpreter (null device; no document but for the last benchmark): a small form drawn over and over,
// an image XObject, an inline image, and BDC/EMC with an inline property
// list and with one named in the resources.
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "document/document.h"
#include "document/page.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"

namespace vantrel::interp {
namespace {

// Direct resources for the whole family: a form Fm0 with a 10 by 10 BBox and a one-line path, an 8
// by 8 image Im0, and a property list MC0 under Properties for the named BDC.
model::Dict resources() {
  using model::PDFObject;
  auto box = PDFObject(model::Array{PDFObject(0), PDFObject(0), PDFObject(10), PDFObject(10)});
  model::Dict form;
  form.insert_or_assign("Subtype", PDFObject::name("Form"));
  form.insert_or_assign("BBox", box);
  model::Dict image;
  image.insert_or_assign("Subtype", PDFObject::name("Image"));
  image.insert_or_assign("Width", PDFObject(8));
  image.insert_or_assign("Height", PDFObject(8));
  model::Dict xobjects;
  xobjects.insert_or_assign("Fm0", PDFObject(model::PDFStream(form, model::Bytes("0 0 m 10 10 l S"))));
  // 64 bytes of data, one for each of the 8 × 8 samples.
  xobjects.insert_or_assign("Im0", PDFObject(model::PDFStream(image, model::Bytes(64, 'x'))));
  model::Dict mc0;
  mc0.insert_or_assign("MCID", PDFObject(5));
  mc0.insert_or_assign("Lang", PDFObject::string("en"));
  model::Dict props;
  props.insert_or_assign("MC0", PDFObject(std::move(mc0)));
  model::Dict res;
  res.insert_or_assign("XObject", PDFObject(std::move(xobjects)));
  res.insert_or_assign("Properties", PDFObject(std::move(props)));
  return res;
}

// Indexed by range(0): the order must match kNames and DenseRange(0, 4).
const char* kUnits[] = {
    "/Fm0 Do\n",
    "/Im0 Do\n",
    "BI /W 2 /H 2 /BPC 8 /CS /G ID\nabcd\nEI\n",
    "/P <</MCID 3 /Alt (x)>> BDC EMC\n",
    "/Span /MC0 BDC EMC\n",
};
const char* kNames[] = {"form Do", "image Do", "inline image", "BDC inline", "BDC named"};

void BM_XObjectFamily(benchmark::State& state) {
  std::string content;
  while (content.size() < (1u << 20)) content += kUnits[state.range(0)];
  const model::Dict res = resources();
  std::uint64_t ops = 0;
  for (auto _ : state) {
    // No caching and a new interpreter each pass, so every pass resolves the resources anew.
    auto rm = PDFResourceManager::with_caching(false);
    PDFNullDevice dev;
    PDFPageInterpreter in(rm, dev);
    // Resources, the list of streams and the starting matrix; no document is involved.
    in.render_contents(res, {content}, utils::MATRIX_IDENTITY);
    ops += in.operators_executed();
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["ops/s"] = benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XObjectFamily)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// A small form drawn 10,000 times on a page of a document whose resources
// hold 200 fonts (direct dictionaries): once without resources of its own
// (it takes the page's), once with its own dictionary naming the same fonts.
std::string many_fonts_file(bool own) {
  // 200 direct font dictionaries, /F0 through /F199, all the same Helvetica.
  std::string fonts = "<< ";
  for (int i = 0; i < 200; ++i) fonts += "/F" + std::to_string(i) + " << /Subtype /Type1 /BaseFont /Helvetica >> ";
  fonts += ">>";
  std::string content;
  for (int i = 0; i < 10000; ++i) content += "/Fm0 Do\n";
  const std::string form_body = "0 0 m 1 1 l S";
  std::map<std::uint32_t, std::string> objs;
  objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objs[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  objs[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font " + fonts +
            " /XObject << /Fm0 5 0 R >> >> /Contents 4 0 R >>";
  objs[4] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  // With `own`, the form carries a /Resources of its own that names the same 200 fonts.
  objs[5] = "<< /Subtype /Form /BBox [0 0 1 1] " + (own ? "/Resources << /Font " + fonts + " >> " : std::string()) +
            "/Length " + std::to_string(form_body.size()) + " >>\nstream\n" + form_body + "\nendstream";
  std::string out = "%PDF-1.7\n";
  std::map<std::uint32_t, std::size_t> offsets;
  for (const auto& [n, body] : objs) {
    offsets[n] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // Six entries, objects 0 to 5; each xref line is a fixed 20 bytes, as the table format requires.
  out += "xref\n0 6\n0000000000 65535 f \n";
  char line[32];
  for (std::uint32_t n = 1; n < 6; ++n) {
    // at() throws if an object is missing; objects 1 to 5 are all set above.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets.at(n));
    out += line;
  }
  return out + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

void BM_FormUnderManyFonts(benchmark::State& state) {
  // range(0) == 1 selects the form with its own resources.
  const bool own = state.range(0) == 1;
  // The document is parsed once, outside the timed loop; only page processing is measured.
  auto doc = document::PDFDocument::new_with_cache(many_fonts_file(own), "", 1024);
  const document::PDFPage page = document::PDFPage::get_page_by_index(*doc, 0);
  for (auto _ : state) {
    auto rm = PDFResourceManager::with_caching(false);
    PDFNullDevice dev;
    PDFPageInterpreter in(rm, dev);
    in.process_page(page, doc);
    benchmark::DoNotOptimize(in.operators_executed());
  }
  state.SetLabel(own ? "own resources" : "page's resources");
}
BENCHMARK(BM_FormUnderManyFonts)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::interp
