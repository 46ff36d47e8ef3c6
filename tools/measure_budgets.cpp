// Opens one file of tools/gen_hostile_budgets.py and does what the file
// multiplies: fetches every object, decodes the first page's content, reads
// the page labels, or looks up every code of a ToUnicode map. Run it under
// /usr/bin/time -v for the peak memory; it prints its own time. Built with
// the benchmarks (cmake -DVANTREL_BUILD_BENCH=ON, target measure_budgets):
//
//   /usr/bin/time -v build/bench/bench/measure_budgets objects /tmp/hostile/objstm_one_offset.pdf
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "document/document.h"
#include "document/page.h"
#include "document/page_labels.h"
#include "error/error.h"
#include "font/pdf_font.h"

using namespace vantrel;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s objects|contents|labels|tounicode FILE\n", argv[0]);
    return 2;
  }
  const std::string what = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string data = ss.str();
  const auto t0 = std::chrono::steady_clock::now();
  auto doc = document::PDFDocument::new_with_cache(data, "", 1024);
  std::size_t ok = 0, failed = 0, bytes = 0;
  std::string why;
  if (what == "objects") {
    for (std::uint32_t objid : doc->get_objids()) {
      try {
        doc->getobj_shared(objid);
        ++ok;
      } catch (const PdfError& e) {
        ++failed;
        why = e.display();
      }
    }
  } else if (what == "contents") {
    auto page = document::PDFPage::get_page_by_index(*doc, 0);
    for (const auto& part : page.get_contents(*doc)) {
      ++ok;
      bytes += part.size();
    }
  } else if (what == "labels") {
    try {
      auto labels = doc->get_page_labels();
      while (labels.next()) ++ok;
      bytes = labels.ranges().size();
    } catch (const PdfError& e) {
      why = e.display();
    }
  } else if (what == "tounicode") {
    model::PDFObject font_dict = doc->getobj(4);
    model::PDFObject cmap = doc->getobj(5);
    const std::string text = doc->decode_stream(cmap.as_stream());
    auto font = font::PDFCIDFont::create(font_dict.as_dict(), text);
    for (int round = 0; round < 100; ++round)
      for (std::uint32_t code = 0; code < 256; ++code)
        if (auto t = font.to_unichr(code)) {
          ++ok;
          bytes += t->size();
        }
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%s: %.2f s, %zu ok, %zu failed, %zu bytes/ranges%s%s\n", what.c_str(), secs, ok, failed, bytes,
              why.empty() ? "" : "; last error: ", why.c_str());
  return 0;
}
