// Whole pages of the sample corpus through the interpreter and the page
// aggregator, item for item against what pdfminer.six records for them
// (tests/fixtures/layout_devices, made by tools/gen_device_goldens.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "arena/page_arena.h"
#include "document/document.h"
#include "document/page.h"
#include "document/page_index.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"
#include "model/shared_bytes.h"
#include "corpus_files.h"

namespace vantrel::layout {
namespace {

namespace fs = std::filesystem;

// Three decimals, with -0.000 printed as 0.000, so a tiny negative value and zero give the same
// text; for example, -0.0001 prints as 0.000.
std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  return s == "-0.000" ? "0.000" : s;
}

// Two lowercase hex digits per byte, high nibble first, so "A" gives 41; an empty string gives "-"
// so the field is never blank.
std::string hex(const std::string& s) {
  if (s.empty()) return "-";
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string box(const Rect& r) { return num(r[0]) + " " + num(r[1]) + " " + num(r[2]) + " " + num(r[3]); }

// One line per item, giving its kind, its nesting depth and its fields. A figure's own items
// follow one level deeper, and items of any other kind add no line.
void walk(const std::vector<LTItem>& items, int depth, std::vector<std::string>& out) {
  for (const LTItem& it : items) {
    const std::string d = std::to_string(depth);
    if (const auto* c = std::get_if<LTChar>(&it)) {
      out.push_back("char " + d + " " + hex(c->text) + " " + hex(c->fontname) + " " + num(c->size) + " " +
                    box(c->bbox()));
    } else if (const auto* r = std::get_if<LTRect>(&it)) {
      out.push_back("rect " + d + " " + box(r->bbox()) + " " + std::to_string(r->curve.pts.size()));
    } else if (const auto* l = std::get_if<LTLine>(&it)) {
      out.push_back("line " + d + " " + box(l->bbox()) + " " + std::to_string(l->curve.pts.size()));
    } else if (const auto* cv = std::get_if<LTCurve>(&it)) {
      out.push_back("curve " + d + " " + box(cv->bbox()) + " " + std::to_string(cv->pts.size()));
    } else if (const auto* im = std::get_if<LTImage>(&it)) {
      out.push_back("image " + d + " " + box(im->bbox()));
    } else if (const auto* f = std::get_if<Owned<LTFigure>>(&it)) {
      out.push_back("figure " + d + " " + box((*f)->bbox()));
      walk((*f)->iter(), depth + 1, out);  // corpus figures nest a few levels
    }
  }
}

TEST(CorpusPages, SameItemsAsPdfminer) {
  fs::path corpus = VANTREL_CORPUS_DIR;
  // VANTREL_CORPUS, when set, replaces the built-in corpus directory.
  if (const char* env = std::getenv("VANTREL_CORPUS")) corpus = env;
  const fs::path fixtures = fs::path(VANTREL_SOURCE_DIR) / "tests" / "fixtures" / "layout_devices";
  if (!fs::exists(corpus)) GTEST_SKIP() << vantrel::test_corpus::absent(corpus);
  int files = 0;
  // Each fixture holds one PDF: a header line, then the expected lines in the order walk writes
  // them.
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    std::ifstream in(entry.path());
    std::string header;
    std::getline(in, header);
    // "# <path> (password '<pw>')"
    const std::string rel = header.substr(2, header.find(" (password") - 2);
    const auto q = header.find("'");
    const std::string password = header.substr(q + 1, header.rfind("'") - q - 1);
    std::vector<std::string> want;
    for (std::string line; std::getline(in, line);) want.push_back(line);
    SCOPED_TRACE(rel);

    auto doc = document::PDFDocument::new_from_mmap_with_cache(model::map_file((corpus / rel).string()), password,
                                                               1024);
    std::vector<std::string> got;
    arena::PageArena arena;
    for (std::size_t i = 0; i < doc->page_index().len(); ++i) {
      const document::PDFPage page = document::PDFPage::get_page_by_index(*doc, i);
      // The arena is reset and a new aggregator is made for each page; the page id is the 1-based
      // index.
      arena.reset();
      PDFPageAggregator dev(std::nullopt, static_cast<std::int32_t>(i + 1), arena);
      auto rm = interp::PDFResourceManager::with_caching(true);
      interp::PDFPageInterpreter interp(rm, dev);
      interp.process_page(page, doc);
      const LTPage& lt = dev.get_result();
      got.push_back("page " + std::to_string(i + 1) + " " + box(lt.bbox()));
      walk(lt.iter(), 0, got);
    }
    // The line counts must match before any lines are compared, and at most five differing lines
    // are reported. k + 2 is the fixture's line number, since the header comes first.
    ASSERT_EQ(got.size(), want.size());
    int shown = 0;
    for (std::size_t k = 0; k < got.size() && shown < 5; ++k) {
      if (got[k] != want[k]) {
        ADD_FAILURE() << "line " << k + 2 << "\n  ours:   " << got[k] << "\n  theirs: " << want[k];
        ++shown;
      }
    }
    ++files;
  }
  // At least ten fixture files must have been checked.
  EXPECT_GE(files, 10);
}

}  // namespace
}  // namespace vantrel::layout
