// Real pages through the whole pipeline, written in the converter tests'
// page-file format together with each converter's output, for the
// comparison with pdfminer.six's converters over the very same pages in
// tools/crosscheck/converter_crosscheck.py. Skipped unless VANTREL_CONVERTER_CROSSCHECK
// names an index of lines "pdf<TAB>output stem".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "api/high_level.h"
#include "api/options.h"
#include "converter/hocr_converter.h"
#include "converter/html_converter.h"
#include "converter/text_converter.h"
#include "converter/xml_converter.h"
#include "document/document.h"

namespace vantrel::api {
namespace {

using namespace layout;

// Reads the whole file in binary mode, so its bytes reach the parser unchanged.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Numbers that read back as the same double.
std::string n(double v) {
  // Seventeen significant digits are enough for any double to read back exactly. Forty bytes hold
  // the longest such text, for example a negative number with a three-digit exponent.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Turns text into one space-free token. Letters, digits, '.', '_' and '-' pass through, and every
// other byte becomes %XX in upper-case hex, so "a b" gives "a%20b". An empty string becomes "~",
// which keeps the field count fixed; a real "~" is escaped as %7E, so the two cannot clash.
std::string t(const std::string& s) {
  if (s.empty()) return "~";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' ||
        c == '-') {
      out.push_back(static_cast<char>(c));
    } else {
      // Four bytes hold "%XX" and the terminating NUL.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// The order is x0 y0 x1 y1, the same order used for every box in the dump.
std::string box(const LTComponent& c) { return n(c.x0) + " " + n(c.y0) + " " + n(c.x1) + " " + n(c.y1); }

// A char line holds its box, its size, the escaped font name and the escaped text, in that order.
void dump_char(std::string& o, const LTChar& c) {
  o += "char " + box(c.component) + " " + n(c.size) + " " + t(c.fontname) + " " + t(c.text) + "\n";
}

// Writes the line's header with its kind ("h" or "v") and box, then one line per element, then
// "end".
template <class Line>
void dump_line(std::string& o, const Line& l, const char* kind) {
  o += std::string("textline ") + kind + " " + box(l.component) + "\n";
  for (const auto& e : l.elements) {
    // A line's elements are either shared chars or LTAnno. Anything that is not a char is read as
    // an anno.
    if (const auto* c = std::get_if<Shared<LTChar>>(&e)) {
      dump_char(o, **c);
    } else {
      o += "anno " + t(std::get<LTAnno>(e).text) + "\n";
    }
  }
  o += "end\n";
}

void dump_items(std::string& o, const std::vector<LTItem>& items) {
  for (const LTItem& it : items) {
    if (const auto* c = std::get_if<LTChar>(&it)) {
      dump_char(o, *c);
    } else if (const auto* a = std::get_if<LTAnno>(&it)) {
      o += "anno " + t(a->text) + "\n";
    } else if (const auto* cv = std::get_if<LTCurve>(&it)) {
      // A curve is written as its line width followed by every point as x y pairs.
      o += "curve " + n(cv->linewidth);
      for (const auto& p : cv->pts) o += " " + n(p[0]) + " " + n(p[1]);
      o += "\n";
    } else if (const auto* ln = std::get_if<LTLine>(&it)) {
      o += "line " + n(ln->curve.linewidth) + " " + n(ln->p0()[0]) + " " + n(ln->p0()[1]) + " " + n(ln->p1()[0]) +
           " " + n(ln->p1()[1]) + "\n";
    } else if (const auto* r = std::get_if<LTRect>(&it)) {
      // Only points 0 and 2 are written, taken as the rectangle's opposite corners.
      const auto& p = r->curve.pts;
      o += "rect " + n(r->curve.linewidth) + " " + n(p[0][0]) + " " + n(p[0][1]) + " " + n(p[2][0]) + " " +
           n(p[2][1]) + "\n";
    } else if (const auto* im = std::get_if<LTImage>(&it)) {
      o += "image " + t(im->name) + " " + box(im->component) + "\n";
    } else if (const auto* tl = std::get_if<TextLineType>(&it)) {
      if (const auto* h = std::get_if<LTTextLineHorizontal>(tl)) dump_line(o, *h, "h");
      else dump_line(o, std::get<LTTextLineVertical>(*tl), "v");
    } else if (const auto* tb = std::get_if<TextBoxType>(&it)) {
      // The box variant is visited so that each box type's `index` and `lines` can be reached.
      // Every line inside takes the box's own kind, not one of its own.
      std::visit(
          [&](const auto& b) {
            const char* kind = tb->is_vertical() ? "v" : "h";
            o += std::string("textbox ") + kind + " " + std::to_string(b.index) + "\n";
            for (const auto& l : b.lines) dump_line(o, l, kind);
            o += "end\n";
          },
          static_cast<const TextBoxType::variant&>(*tb));
    } else if (const auto* f = std::get_if<Owned<LTFigure>>(&it)) {
      // A figure writes its name and box, then its children recursively, then "end".
      o += "figurebox " + t((*f)->name) + " " + box((*f)->component_ref()) + "\n";
      dump_items(o, (*f)->iter());
      o += "end\n";
    }
  }
}

// Groups refer to text boxes only by their index. The reader matches those numbers with the
// "textbox" lines written earlier on the same page.
void dump_group(std::string& o, const LTTextGroup& g) {
  o += std::string("group ") + (g.vertical ? "v" : "h") + "\n";
  for (const auto& e : g.elements) {
    if (const auto* b = std::get_if<TextBoxType>(&e)) {
      o += "boxref " + std::to_string(b->box_index()) + "\n";
    } else {
      dump_group(o, *std::get<Owned<LTTextGroup>>(e));
    }
  }
  o += "end\n";
}

std::string dump(const std::vector<LTPage>& pages) {
  std::string o;
  for (const LTPage& p : pages) {
    // Each page starts with its id, its box and its rotation. A "groups" section follows the items
    // only when the page has groups.
    o += "page " + std::to_string(p.pageid) + " " + box(p.component_ref()) + " " + n(p.rotate) + "\n";
    dump_items(o, p.iter());
    if (p.groups()) {
      o += "groups\n";
      for (const auto& g : *p.groups()) dump_group(o, g);
      o += "end\n";
    }
  }
  return o;
}

template <class Conv>
std::string render(Conv conv, interp::StringWriter* sink, const std::vector<LTPage>& pages) {
  for (const auto& p : pages) conv.receive_layout(p);
  if constexpr (!std::is_same_v<Conv, converter::TextConverter>) conv.close();
  return sink->out;
}

// Any variant other than "text", "xml" or "html" falls through to hOCR.
std::string convert(const std::vector<LTPage>& pages, const std::string& variant) {
  // The raw pointer is taken before the writer is moved into the converter, so render can still
  // read what was written.
  auto w = std::make_unique<interp::StringWriter>();
  auto* s = w.get();
  if (variant == "text") return render(converter::TextConverter(std::move(w), "utf-8", 1, std::nullopt, false), s, pages);
  if (variant == "xml") return render(converter::XMLConverter(std::move(w), "utf-8", 1, std::nullopt), s, pages);
  if (variant == "html") return render(converter::HTMLConverter(std::move(w), "utf-8", 1, std::nullopt), s, pages);
  return render(converter::HOCRConverter(std::move(w), "utf-8", 1, std::nullopt), s, pages);
}

TEST(ConverterCrosscheck, SamplePdfs) {
  const char* index = std::getenv("VANTREL_CONVERTER_CROSSCHECK");
  if (!index) GTEST_SKIP() << "VANTREL_CONVERTER_CROSSCHECK not set (see tools/crosscheck/converter_crosscheck.py)";
  std::ifstream in(index);
  ASSERT_TRUE(in) << index;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines in the index are skipped.
    if (line.empty()) continue;
    // Only the first tab splits the line, so the stem may itself contain tabs.
    const auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string pdf = line.substr(0, tab);
    const std::string stem = line.substr(tab + 1);
    std::vector<LTPage> pages;
    // A document that cannot be opened or extracted writes no files, so the comparison has nothing
    // for it.
    try {
      ExtractOptions opts;
      opts.laparams = layout::LAParams{};
      auto doc = document::PDFDocument::new_with_cache(slurp(pdf), "", 1024);
      pages = high_level::extract_pages_with_document(doc, opts, 1);
    } catch (const std::exception&) {
      continue;  // no pages, nothing to compare
    }
    // The layout dump goes to ".txt" and the text converter's output to ".text", so the two never
    // overwrite each other.
    std::ofstream(stem + ".txt", std::ios::binary) << dump(pages);
    for (const char* v : {"text", "xml", "html", "hocr"})
      std::ofstream(stem + "." + v, std::ios::binary) << convert(pages, v);
  }
}

}  // namespace
}  // namespace vantrel::api
