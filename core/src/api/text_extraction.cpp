// Text extraction: the page-tree walk selects the pages, a pool analyses
// them, and each page's text is rendered on the worker that analysed it.
// The text converter keeps no state from page to page (with page numbers
// off it writes a page's text and one form feed), so rendering pages apart
// and joining them in page order gives exactly the bytes one converter fed
// the pages in order would write, while no analysed page is kept longer
// than its own rendering.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/high_level.h"
#include "api/page_order.h"
#include "api/page_run.h"
#include "api/worker_pool.h"
#include "arena/page_arena.h"
#include "converter/text_converter.h"
#include "document/document.h"
#include "document/page.h"
#include "interp/byte_writer.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"
#include "utils/text.h"

namespace vantrel::api::high_level {

namespace {

// Offset of the first ill-formed sequence (`s` is known to hold one).
std::size_t first_invalid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto [len, ok] = utils::utf8_sequence(s, i);
    if (!ok) return i;
    i += len;
  }
  return s.size();
}

struct PageText {
  std::optional<std::string> text;
  std::optional<PdfError> error;
};

}  // namespace

std::string extract_text_with_document(const std::shared_ptr<const document::PDFDocument>& doc,
                                       const ExtractOptions& options, std::optional<std::size_t> thread_count) {
  const layout::LAParams laparams = laparams_or_default(options.laparams);
  // The pool comes first: its failure is reported before any page-tree
  // error. No more workers than pages can be busy: the root's /Count (when
  // the file states one; a wrong one only changes how many threads run),
  // page_numbers and maxpages bound them.
  std::size_t threads = thread_count.value_or(default_thread_count());
  if (const std::size_t stated = doc->page_count(); stated > 0) threads = std::min(threads, stated);
  if (options.page_numbers) threads = std::min<std::size_t>(threads, std::max<std::size_t>(options.page_numbers->size(), 1));
  if (options.maxpages > 0) threads = std::min<std::uint64_t>(threads, options.maxpages);
  WorkerPool pool(threads);
  std::vector<std::pair<std::size_t, document::PDFPage>> pages = select_pages_by_walk(*doc, options);

  std::vector<PageText> texts(pages.size());
  PageCursor cursor(pages.size());
  std::atomic<bool> failed{false};
  const std::optional<PdfError> fault = pool.run([&](std::size_t) {
    arena::PageArena arena;
    auto sink = std::make_unique<interp::StringWriter>();
    interp::StringWriter& out = *sink;
    converter::TextConverter converter(std::move(sink), "utf-8", 1, laparams, false);
    while (!failed.load(std::memory_order_relaxed)) {
      const std::optional<std::size_t> pos = cursor.claim();
      if (!pos) return;
      const auto& [position, page] = pages[*pos];
      PageText& slot = texts[*pos];
      try {
        arena.reset();
        interp::PDFResourceManager rsrcmgr = interp::PDFResourceManager::with_caching(options.caching);
        layout::PDFPageAggregator aggregator(laparams, pageno_of(position), arena);
        // The text converter never reads the groups: not keeping them saves a
        // copy of every box.
        aggregator.analyzer().set_keep_groups(false);
        run_page(aggregator, page, doc, rsrcmgr);
        out.out.clear();
        // The aggregator's own page is rendered: no copy of it is needed.
        converter.receive_layout(aggregator.get_result());
        slot.text.emplace(out.out);
      } catch (...) {
        slot.error = current_exception_as_error();
        failed.store(true, std::memory_order_relaxed);
      }
    }
  });
  if (fault) throw *fault;

  // Positions are claimed in order and every claimed one finishes, so the
  // first slot without text holds the error of the lowest failing page.
  std::size_t total = 0;
  for (const PageText& t : texts) {
    if (t.error) throw *t.error;
    if (!t.text) break;
    total += t.text->size();
  }
  std::string result;
  result.reserve(total);
  for (PageText& t : texts) {
    if (!t.text) break;
    result += *t.text;
    std::string().swap(*t.text);
  }
  if (!utils::valid_utf8(result))
    throw PdfError::decode("invalid utf-8 sequence from index " + std::to_string(first_invalid_utf8(result)));
  return result;
}

}  // namespace vantrel::api::high_level
