// Runs every whole-page road over each PDF given: the document text, each
// page through the aggregator under four layout settings, the four
// converters, table extraction with the lines and the text strategies, and
// the tag extractor. Exceptions are expected from damaged files and only
// counted; the point is that nothing crashes, hangs or grows without bound
// (run it under the sanitizers, a timeout and a memory limit; tools/
// gen_damaged_pdfs.py makes the inputs).
//
//   page_sweep [--max-pages=N] FILE...
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/high_level.h"
#include "api/options.h"
#include "api/page_run.h"
#include "api/table_stream.h"
#include "arena/page_arena.h"
#include "converter/hocr_converter.h"
#include "converter/html_converter.h"
#include "converter/text_converter.h"
#include "converter/xml_converter.h"
#include "document/document.h"
#include "document/page.h"
#include "document/page_index.h"
#include "interp/byte_writer.h"
#include "interp/resource_manager.h"
#include "interp/tag_extractor.h"
#include "layout/devices.h"
#include "layout/params.h"
#include "layout/table/table_objects.h"
#include "model/shared_bytes.h"

namespace {

using namespace vantrel;

// Counts the exceptions that guarded swallowed, across all files. It is printed once at the end.
int g_errors = 0;

// Nested calls each catch their own failures. For example, a throw inside "text" is counted once,
// and "html" still runs after it.
template <class F>
void guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    // An allocation the sanitizer refused is a blow-up, not a handled error.
    std::fprintf(stderr, "page_sweep: %s: out of memory\n", what);
    // bad_alloc is caught before std::exception, which it derives from, so it is never counted.
    // Every enclosing guarded rethrows it as well, and it leaves main uncaught.
    throw;
  } catch (const std::exception&) {
    ++g_errors;
  }
}

// Setting 0 is the default. Each of the other three differs from the default in exactly one field.
std::vector<layout::LAParams> laparams_set() {
  std::vector<layout::LAParams> out(4);
  out[1].boxes_flow = std::nullopt;
  out[2].detect_vertical = true;
  out[3].all_texts = true;
  return out;
}

// A page with no mediabox is given 0,0,612,792. page_bbox moves the box to the origin: a mediabox
// of {10,20,622,812} gives {0,0,612,792}.
table::PageGeometry geometry_of(const document::PDFPage& page) {
  table::PageGeometry g;
  document::Box m = page.mediabox.value_or(document::Box{0, 0, 612, 792});
  g.mediabox = m;
  g.page_bbox = {0, 0, m[2] - m[0], m[3] - m[1]};
  return g;
}

void run_page(const std::shared_ptr<const document::PDFDocument>& doc, std::size_t i, arena::PageArena& arena) {
  const document::PDFPage page = document::PDFPage::get_page_by_index(*doc, i);
  const auto pageno = static_cast<std::int32_t>(i + 1);
  const auto params = laparams_set();
  for (std::size_t k = 0; k < params.size(); ++k) {
    guarded("aggregator", [&] {
      // The arena is shared by all pages and settings, so it is reset before each run. The
      // converters read lt inside this same lambda, before the next reset.
      arena.reset();
      layout::PDFPageAggregator agg(params[k], pageno, arena);
      auto rm = interp::PDFResourceManager::with_caching(true);
      const layout::LTPage lt = api::analyse_page(agg, page, doc, rm);
      // Only the default settings feed the four converters. The other settings run the aggregator
      // alone.
      if (k != 0) return;
      guarded("text", [&] {
        converter::TextConverter c(std::make_unique<interp::StringWriter>(), "utf-8", pageno, params[k], true);
        c.receive_layout(lt);
      });
      guarded("html", [&] {
        converter::HTMLConverter c(std::make_unique<interp::StringWriter>(), "utf-8", pageno, params[k]);
        c.receive_layout(lt);
        // Of the four converters, only the HTML converter is closed here.
        c.close();
      });
      guarded("xml", [&] {
        converter::XMLConverter c(std::make_unique<interp::StringWriter>(), "utf-8", pageno, params[k]);
        c.receive_layout(lt);
      });
      guarded("hocr", [&] {
        converter::HOCRConverter c(std::make_unique<interp::StringWriter>(), "utf-8", pageno, params[k]);
        c.receive_layout(lt);
      });
    });
  }
  guarded("aggregator without analysis", [&] {
    arena.reset();
    layout::PDFPageAggregator agg(std::nullopt, pageno, arena);
    // This run has no layout analysis and no resource caching.
    auto rm = interp::PDFResourceManager::with_caching(false);
    api::analyse_page(agg, page, doc, rm);
  });
  const table::PageGeometry geom = geometry_of(page);
  for (const char* strategy : {"lines", "text"}) {
    guarded("tables", [&] {
      table::TableSettings s;
      // Each strategy sets the vertical and the horizontal strategy together.
      s.vertical_strategy = s.horizontal_strategy = strategy;
      api::high_level::extract_tables_for_page_indexed(doc, i, geom, api::ExtractOptions{}, s);
    });
  }
  guarded("tags", [&] {
    interp::TagExtractor dev(std::make_unique<interp::StringWriter>());
    auto rm = interp::PDFResourceManager::with_caching(false);
    api::run_page(dev, page, doc, rm);
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t max_pages = 50;
  arena::PageArena arena;
  for (int a = 1; a < argc; ++a) {
    const std::string path = argv[a];
    if (path.starts_with("--max-pages=")) {
      // std::stoul runs outside guarded, so a non-numeric value throws and ends the program.
      max_pages = std::stoul(path.substr(12));
      continue;
    }
    // A file that cannot be read gives empty bytes, which go to the parser like any other input.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::shared_ptr<const document::PDFDocument> doc;
    guarded("open", [&] {
      doc = document::PDFDocument::new_from_bytes_with_cache(model::SharedBytes::from_string(std::move(bytes)), "",
                                                             1024);
    });
    // doc stays null only when opening threw.
    if (!doc) continue;
    guarded("document text", [&] {
      api::ExtractOptions o;
      o.maxpages = max_pages;
      api::high_level::extract_text_with_document(doc, o, 2);
    });
    std::size_t n = 0;
    // If the page count throws, n stays 0 and no page is swept.
    guarded("page count", [&] { n = doc->page_index().len(); });
    // Each page runs in its own guard, so one failing page does not stop the rest. The loop stops
    // at max_pages even when the document has more pages.
    for (std::size_t i = 0; i < n && i < max_pages; ++i) guarded("page", [&] { run_page(doc, i, arena); });
  }
  // This line is reached only when no bad_alloc escaped.
  std::printf("ok errors=%d\n", g_errors);
  return 0;
}
