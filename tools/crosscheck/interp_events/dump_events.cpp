// Prints the device events of every page (see README.md).
#include <charconv>
#include <cstdio>
#include <string>
#include "document/document.h"
#include "document/page.h"
#include "document/page_index.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "model/shared_bytes.h"
using namespace vantrel;
// Assigning zero turns -0.0 into +0.0, so a negative zero prints as "0". to_chars with no
// precision gives the shortest form that reads back to the same double, for example 0.5 gives
// "0.5".
static std::string num(double d) { if (d == 0) d = 0; char b[64]; auto r = std::to_chars(b, b + 64, d); return std::string(b, r.ptr); }
// Writes two lowercase hex digits per byte, high nibble first: byte 0xA3 becomes "a3", and an
// empty string gives "".
static std::string hex(const std::string& s) { static const char* h = "0123456789abcdef"; std::string o; for (unsigned char c : s) { o += h[c >> 4]; o += h[c & 15]; } return o; }
// A device that prints one line to stdout for each matrix change, painted path and shown string.
struct Dev : interp::PDFDevice {
  // The six matrix entries are printed in index order, 0 to 5.
  void set_ctm(const interp::Matrix& m) override { printf("ctm %s %s %s %s %s %s\n", num(m[0]).c_str(), num(m[1]).c_str(), num(m[2]).c_str(), num(m[3]).c_str(), num(m[4]).c_str(), num(m[5]).c_str()); }
  // The three flags print as S, F and E in that order, or "-" when off, followed by the line
  // width.
  void paint_path(const model::PDFGraphicState& gs, bool s, bool f, bool e, std::span<const interp::PathSegment> path) override {
    std::string o = std::string("path ") + (s ? "S" : "-") + (f ? "F" : "-") + (e ? "E" : "-") + " lw " + num(gs.linewidth);
    // Each segment adds its letter and its points. A close adds just "h".
    for (auto& seg : path) {
      if (auto* m = std::get_if<interp::PathSegment::MoveTo>(&seg.value)) o += " m " + num(m->x) + " " + num(m->y);
      if (auto* m = std::get_if<interp::PathSegment::LineTo>(&seg.value)) o += " l " + num(m->x) + " " + num(m->y);
      if (auto* m = std::get_if<interp::PathSegment::CurveTo>(&seg.value)) o += " c " + num(m->x1) + " " + num(m->y1) + " " + num(m->x2) + " " + num(m->y2) + " " + num(m->x3) + " " + num(m->y3);
      if (std::get_if<interp::PathSegment::ClosePath>(&seg.value)) o += " h";
    }
    printf("%s\n", o.c_str());
  }
  void render_string(model::PDFTextState& ts, std::span<const interp::PDFTextSeqItem> seq, const model::PDFColorSpace& ncs, const model::PDFGraphicState&) override {
    // A string shown with no font prints nothing at all, not even the "text" prefix.
    if (!ts.font) return;
    std::string o = "text " + ncs.name + " " + num(ts.fontsize) + " " + num(ts.matrix[4]) + " " + num(ts.matrix[5]);
    // Byte strings print as hex inside angle brackets. Every other item prints as a number.
    for (auto& it : seq) { if (auto* b = it.if_bytes()) o += " <" + hex(*b) + ">"; else o += " " + num(*it.if_number()); }
    printf("%s\n", o.c_str());
  }
};
int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: dump_events FILE.pdf\n", stderr);
    return 2;
  }
  std::shared_ptr<document::PDFDocument> doc;
  try {
    // The file is opened with an empty password and a cache size of 1024. Any failure prints
    // "error" and exits with 1.
    doc = document::PDFDocument::new_from_mmap_with_cache(model::map_file(argv[1]), "", 1024);
  } catch (const std::exception&) {
    puts("error");
    return 1;
  }
  const std::size_t n = doc->page_index().len();
  for (std::size_t i = 0; i < n; ++i) {
    // Page numbers here count from 0.
    printf("page %zu\n", i);
    try {
      // Each page gets a fresh resource manager, device and interpreter. A failure prints "error"
      // under that page's "page" line, and the loop goes on with the next page.
      auto page = document::PDFPage::get_page_by_index(*doc, i);
      auto rm = interp::PDFResourceManager::with_caching(true);
      Dev dev; interp::PDFPageInterpreter in(rm, dev);
      in.process_page(page, doc);
    } catch (const std::exception& e) { printf("error\n"); }
  }
}
