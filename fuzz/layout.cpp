// A whole PDF file, each of its first pages run through the page aggregator
// with layout analysis (settings vary by page: default, vertical text
// detected with boxes in every figure, no box ordering), its layout written
// by the text and XML converters, and its tables found with the lines and
// the text strategies.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "api/high_level.h"
#include "api/options.h"
#include "api/page_run.h"
#include "api/table_stream.h"
#include "arena/page_arena.h"
#include "converter/text_converter.h"
#include "converter/xml_converter.h"
#include "document/document.h"
#include "document/page.h"
#include "document/page_index.h"
#include "error/error.h"
#include "interp/byte_writer.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"
#include "layout/params.h"
#include "layout/table/table_objects.h"

namespace {

using namespace vantrel;

// Pages one input may run, so that each run stays short.
constexpr std::size_t kMaxPages = 4;

layout::LAParams params_for(std::size_t page) {
  layout::LAParams p;
  if (page % 3 == 1) {
    p.detect_vertical = true;
    p.all_texts = true;
  } else if (page % 3 == 2) {
    p.boxes_flow = std::nullopt;
  }
  return p;
}

void run_page(const std::shared_ptr<const document::PDFDocument>& doc, std::size_t i, arena::PageArena& arena) {
  const document::PDFPage page = document::PDFPage::get_page_by_index(*doc, i);
  const auto pageno = static_cast<std::int32_t>(i + 1);
  const layout::LAParams params = params_for(i);
  {
    arena.reset();
    layout::PDFPageAggregator agg(params, pageno, arena);
    auto rm = interp::PDFResourceManager::with_caching(true);
    const layout::LTPage lt = api::analyse_page(agg, page, doc, rm);
    converter::TextConverter text(std::make_unique<interp::StringWriter>(), "utf-8", pageno, params, true);
    text.receive_layout(lt);
    converter::XMLConverter xml(std::make_unique<interp::StringWriter>(), "utf-8", pageno, params);
    xml.receive_layout(lt);
  }
  document::Box m = page.mediabox.value_or(document::Box{0, 0, 612, 792});
  table::PageGeometry geometry;
  geometry.mediabox = m;
  geometry.page_bbox = {0, 0, m[2] - m[0], m[3] - m[1]};
  for (const char* strategy : {"lines", "text"}) {
    table::TableSettings s;
    s.vertical_strategy = s.horizontal_strategy = strategy;
    try {
      api::high_level::extract_tables_for_page_indexed(doc, i, geometry, api::ExtractOptions{}, s);
    } catch (const PdfError&) {
      // A page the table collector gives nothing for.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::shared_ptr<const document::PDFDocument> doc;
  try {
    doc = document::PDFDocument::new_with_cache(std::string_view(reinterpret_cast<const char*>(data), size), "", 64);
  } catch (const PdfError&) {
    return 0;
  }
  std::size_t pages = 0;
  try {
    pages = doc->page_index().len();
  } catch (const PdfError&) {
    return 0;
  }
  arena::PageArena arena;
  for (std::size_t i = 0; i < pages && i < kMaxPages; ++i) {
    try {
      run_page(doc, i, arena);
    } catch (const PdfError&) {
      // A page that cannot be read: the later ones may be.
    }
  }
  return 0;
}
