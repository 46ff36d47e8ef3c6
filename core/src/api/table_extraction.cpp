#include "api/table_stream.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "api/high_level.h"
#include "api/page_order.h"
#include "api/page_run.h"
#include "api/worker_pool.h"
#include "arena/page_arena.h"
#include "document/document.h"
#include "document/page.h"
#include "document/page_index.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"
#include "layout/table/finder.h"
#include "layout/table/page_objects.h"

namespace vantrel::api {

namespace {

PdfError geometry_mismatch(std::size_t expected, std::size_t got) {
  return PdfError::decode("geometry count mismatch: expected " + std::to_string(expected) + ", got " +
                          std::to_string(got));
}

// Whether the probe may skip a page under these settings at all (when not,
// the probe need not run: the page is searched whatever it paints).
bool probe_can_skip_settings(const table::TableSettings& settings) noexcept {
  return table::should_skip_tables(settings, false);
}

// One page's tables: interpreted into a table collector over `arena` (reset
// first), turned into chars and edges with `geometry`, searched. With
// `skippable` (the settings let the probe skip pages without edges) a page
// the collector saw paint no edge gives no tables, as the probe would have
// decided: the page is interpreted once instead of twice. Should the
// interpretation fail, the probe decides as it would have before the pass,
// so that a page it skips stays silent and any other fails as before.
PageTables tables_of_page(const std::shared_ptr<const document::PDFDocument>& doc, const document::PDFPage& page,
                          std::size_t page_index, const table::PageGeometry& geometry,
                          const layout::LAParams& laparams, bool caching, const table::TableSettings& settings,
                          bool skippable, arena::PageArena& arena) {
  arena.reset();
  std::optional<arena::ArenaPage> collected;
  try {
    interp::PDFResourceManager rsrcmgr = interp::PDFResourceManager::with_caching(caching);
    layout::PDFTableCollector collector(laparams, pageno_of(page_index), arena);
    // Tables read a path's points, never its original path, and of a
    // character its text, box, size and uprightness only.
    collector.analyzer().set_keep_original_paths(false);
    collector.analyzer().set_keep_glyph_styles(false);
    collected.emplace(high_level::process_page_arena(page, collector, rsrcmgr, doc));
    if (skippable && !collector.painted_edge()) return {};
  } catch (...) {
    if (skippable && !page_has_edges(page, doc, caching)) return {};
    throw;
  }
  auto [chars, edges] = table::collect_table_objects_from_arena(*collected, geometry);
  return table::extract_tables_from_objects(std::move(chars), std::move(edges), geometry, settings,
                                            arena.context());
}

}  // namespace

namespace high_level {

PageTables extract_tables_for_page_indexed(const std::shared_ptr<const document::PDFDocument>& doc,
                                           std::size_t page_index, const table::PageGeometry& geometry,
                                           const ExtractOptions& options, const table::TableSettings& settings) {
  const layout::LAParams laparams = laparams_or_default(options.laparams);
  arena::PageArena arena;
  const document::PDFPage page = document::PDFPage::get_page_by_index(*doc, page_index);
  return tables_of_page(doc, page, page_index, geometry, laparams, options.caching, settings, false, arena);
}

std::vector<PageTables> extract_tables_with_document_geometries(
    const std::shared_ptr<const document::PDFDocument>& doc, const ExtractOptions& options,
    const table::TableSettings& settings, const std::vector<table::PageGeometry>& geometries,
    std::optional<std::size_t> thread_count) {
  const layout::LAParams laparams = laparams_or_default(options.laparams);
  const std::vector<std::size_t> order = build_page_order(*doc, options);
  if (geometries.size() != order.size()) throw geometry_mismatch(order.size(), geometries.size());
  // No more workers than pages can be busy.
  const std::size_t threads =
      std::min(thread_count.value_or(default_thread_count()), std::max<std::size_t>(order.size(), 1));
  WorkerPool pool(threads);

  struct Slot {
    std::optional<PageTables> tables;
    std::optional<PdfError> error;
  };
  std::vector<Slot> slots(order.size());
  PageCursor cursor(order.size());
  std::atomic<bool> failed{false};
  const std::optional<PdfError> fault = pool.run([&](std::size_t) {
    while (!failed.load(std::memory_order_relaxed)) {
      const std::optional<std::size_t> pos = cursor.claim();
      if (!pos) return;
      Slot& slot = slots[*pos];
      try {
        const std::size_t idx = order[*pos];
        const document::SharedPage page = doc->get_page_cached(idx);
        // A fresh arena for each page.
        arena::PageArena arena;
        slot.tables.emplace(tables_of_page(doc, *page, idx, geometries[*pos], laparams, options.caching,
                                           settings, probe_can_skip_settings(settings), arena));
      } catch (...) {
        slot.error = current_exception_as_error();
        failed.store(true, std::memory_order_relaxed);
      }
    }
  });
  if (fault) throw *fault;
  // Positions are claimed in order and every claimed one finishes: the first
  // slot without tables holds the error of the lowest failing page.
  std::vector<PageTables> result;
  result.reserve(slots.size());
  for (Slot& s : slots) {
    if (s.error) throw std::move(*s.error);
    if (!s.tables) break;
    result.push_back(std::move(*s.tables));
  }
  return result;
}

}  // namespace high_level

namespace stream {

TableStream extract_tables_stream_from_doc_with_geometries(std::shared_ptr<const document::PDFDocument> doc,
                                                          const ExtractOptions& options,
                                                          const table::TableSettings& settings,
                                                          std::vector<table::PageGeometry> geometries,
                                                          std::optional<std::size_t> thread_count) {
  const std::size_t count = doc->page_index().len();
  if (geometries.size() != count) throw geometry_mismatch(count, geometries.size());
  return extract_tables_stream_from_doc_with_geometries_internal(
      std::move(doc), options, settings,
      std::make_shared<const std::vector<table::PageGeometry>>(std::move(geometries)),
      thread_count.value_or(default_thread_count()));
}

TableStream extract_tables_stream_from_doc_with_geometries_internal(
    std::shared_ptr<const document::PDFDocument> doc, const ExtractOptions& options,
    const table::TableSettings& settings, std::shared_ptr<const std::vector<table::PageGeometry>> geometries,
    std::size_t thread_count) {
  const layout::LAParams laparams = laparams_or_default(options.laparams);
  std::vector<std::size_t> order = build_page_order(*doc, options);
  const bool caching = options.caching;
  PageWork<PageTables> work = [doc = std::move(doc), laparams, caching, settings, geometries = std::move(geometries)](
                                  std::size_t idx, arena::PageArena& arena) -> PageResult<PageTables> {
    const document::SharedPage page = doc->get_page_cached(idx);
    return tables_of_page(doc, *page, idx, (*geometries)[idx], laparams, caching, settings,
                          probe_can_skip_settings(settings), arena);
  };
  return start_ordered_stream<PageTables, TableStream>(std::move(order), thread_count, std::move(work));
}

}  // namespace stream

}  // namespace vantrel::api
