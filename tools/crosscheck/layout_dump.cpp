// Writes what the page aggregator records for every page of the given PDF
// files, without layout analysis, one JSON object per page and line:
//   {"file": ..., "page": n, "bbox": [...], "items": [...]}
// An item is [kind, depth, ...]: depth counts the figures around it;
//   ["char", d, text, fontname, size, x0, y0, x1, y1]
//   ["line"|"rect"|"curve", d, x0, y0, x1, y1, npoints]
//   ["image", d, name, x0, y0, x1, y1]
//   ["figure", d, name, x0, y0, x1, y1]
// An argument --password=X opens the files after it with that password.
// compare_layout_pdfminer.py reads it beside pdfminer.six's extract_pages.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/page_run.h"
#include "arena/page_arena.h"
#include "document/document.h"
#include "document/page.h"
#include "document/page_index.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"
#include "model/shared_bytes.h"

namespace {

using namespace vantrel;

void json_string(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void num(std::string& out, double v) {
  char buf[64];
  // Non-finite numbers are not JSON: written as strings.
  if (v != v || v > 1.7976931348623157e308 || v < -1.7976931348623157e308) {
    std::snprintf(buf, sizeof buf, "\"%g\"", v);
  } else {
    std::snprintf(buf, sizeof buf, "%.17g", v);
  }
  out += buf;
}

void rect(std::string& out, const layout::Rect& r) {
  for (double v : r) {
    out += ',';
    num(out, v);
  }
}

void dump_items(std::string& out, const std::vector<layout::LTItem>& root) {
  // (list, next index, depth): figures are walked without recursion.
  struct Frame {
    const std::vector<layout::LTItem>* items;
    std::size_t i;
    int depth;
  };
  std::vector<Frame> work{{&root, 0, 0}};
  bool first = true;
  while (!work.empty()) {
    Frame& f = work.back();
    if (f.i == f.items->size()) {
      work.pop_back();
      continue;
    }
    const layout::LTItem& it = (*f.items)[f.i++];
    const int depth = f.depth;
    if (!first) out += ',';
    first = false;
    out += '[';
    if (const auto* c = std::get_if<layout::LTChar>(&it)) {
      out += "\"char\"," + std::to_string(depth) + ',';
      json_string(out, c->get_text());
      out += ',';
      json_string(out, c->fontname.get());
      out += ',';
      num(out, c->size);
      rect(out, c->bbox());
    } else if (const auto* l = std::get_if<layout::LTLine>(&it)) {
      out += "\"line\"," + std::to_string(depth);
      rect(out, l->bbox());
      out += ',' + std::to_string(l->curve.pts.size());
    } else if (const auto* r = std::get_if<layout::LTRect>(&it)) {
      out += "\"rect\"," + std::to_string(depth);
      rect(out, r->bbox());
      out += ',' + std::to_string(r->curve.pts.size());
    } else if (const auto* cv = std::get_if<layout::LTCurve>(&it)) {
      out += "\"curve\"," + std::to_string(depth);
      rect(out, cv->bbox());
      out += ',' + std::to_string(cv->pts.size());
    } else if (const auto* im = std::get_if<layout::LTImage>(&it)) {
      out += "\"image\"," + std::to_string(depth) + ',';
      json_string(out, im->name);
      rect(out, im->bbox());
    } else if (const auto* fig = std::get_if<layout::Owned<layout::LTFigure>>(&it)) {
      out += "\"figure\"," + std::to_string(depth) + ',';
      json_string(out, (*fig)->name);
      rect(out, (*fig)->bbox());
      out += ']';
      work.push_back({&(*fig)->container.items, 0, depth + 1});
      continue;
    } else {
      out += "\"other\"," + std::to_string(depth);
    }
    out += ']';
  }
}

}  // namespace

int main(int argc, char** argv) {
  arena::PageArena arena;
  std::string password;
  for (int a = 1; a < argc; ++a) {
    const std::string path = argv[a];
    if (path.starts_with("--password=")) {
      password = path.substr(11);
      continue;
    }
    std::shared_ptr<document::PDFDocument> doc;
    try {
      doc = document::PDFDocument::new_from_mmap_with_cache(model::map_file(path), password, 1024);
    } catch (const std::exception& e) {
      std::string out = "{\"file\":";
      json_string(out, path);
      out += ",\"error\":";
      json_string(out, e.what());
      out += "}\n";
      std::fputs(out.c_str(), stdout);
      continue;
    }
    const std::size_t n = doc->page_index().len();
    for (std::size_t i = 0; i < n; ++i) {
      std::string out = "{\"file\":";
      json_string(out, path);
      out += ",\"page\":" + std::to_string(i + 1);
      try {
        const document::PDFPage page = document::PDFPage::get_page_by_index(*doc, i);
        arena.reset();
        layout::PDFPageAggregator dev(std::nullopt, static_cast<std::int32_t>(i + 1), arena);
        auto rm = interp::PDFResourceManager::with_caching(true);
        const layout::LTPage lt = api::analyse_page(dev, page, doc, rm);
        out += ",\"bbox\":[";
        std::string r;
        rect(r, lt.bbox());
        out += r.substr(1) + "],\"items\":[";
        dump_items(out, lt.iter());
        out += "]}\n";
      } catch (const std::exception& e) {
        out += ",\"error\":";
        json_string(out, e.what());
        out += "}\n";
      }
      std::fputs(out.c_str(), stdout);
    }
  }
  return 0;
}
