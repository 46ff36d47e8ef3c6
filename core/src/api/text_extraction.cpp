// Text extraction: the page-tree walk selects the pages, a pool analyses
// them, and each page's text is rendered on the worker that analysed it.
// The first worker walks the tree and hands pages out as it meets them, so
// the others start on the first page at once instead of waiting for the
// whole walk (a pass over every page object, about a page's analysis in
// time per hundred pages).
// The text converter keeps no state from page to page (with page numbers
// off it writes a page's text and one form feed), so rendering pages apart
// and joining them in page order gives exactly the bytes one converter fed
// the pages in order would write, while no analysed page is kept longer
// than its own rendering.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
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
  if (const auto stated = doc->stated_page_count(); stated && *stated > 0) threads = std::min(threads, *stated);
  if (options.page_numbers) threads = std::min<std::size_t>(threads, std::max<std::size_t>(options.page_numbers->size(), 1));
  if (options.maxpages > 0) threads = std::min<std::uint64_t>(threads, options.maxpages);
  WorkerPool pool(threads);

  // Pages met by the walk and their results. Deques keep the references
  // handed out valid while the walk appends; they are indexed under the lock.
  std::mutex mutex;
  std::condition_variable more;
  std::deque<std::pair<std::size_t, document::PDFPage>> pages;
  std::deque<PageText> texts;
  std::size_t next = 0;
  bool walk_done = false;
  std::exception_ptr walk_error;
  std::atomic<bool> failed{false};
  // The walk's error is the call's error whatever the pages did, as when the
  // walk ran to its end before any page; so it runs to its end even after a
  // page failed.
  auto walk = [&] {
    try {
      walk_selected_pages(*doc, options, [&](std::size_t position, document::PDFPage page) {
        {
          const std::lock_guard<std::mutex> lock(mutex);
          pages.emplace_back(position, std::move(page));
          texts.emplace_back();
        }
        more.notify_one();
      });
    } catch (...) {
      walk_error = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex);
      walk_done = true;
    }
    more.notify_all();
  };
  // The next page to analyse, in walk order, or none once the walk is over
  // and every page was claimed.
  auto claim = [&]() -> std::optional<std::pair<const std::pair<std::size_t, document::PDFPage>*, PageText*>> {
    std::unique_lock<std::mutex> lock(mutex);
    more.wait(lock, [&] { return next < pages.size() || walk_done; });
    if (next >= pages.size()) return std::nullopt;
    const std::size_t k = next++;
    return std::make_pair(&pages[k], &texts[k]);
  };

  const std::optional<PdfError> fault = pool.run([&](std::size_t worker) {
    if (worker == 0) walk();
    arena::PageArena arena;
    auto sink = std::make_unique<interp::StringWriter>();
    interp::StringWriter& out = *sink;
    converter::TextConverter converter(std::move(sink), "utf-8", 1, laparams, false);
    while (!failed.load(std::memory_order_relaxed)) {
      const auto claimed = claim();
      if (!claimed) return;
      const auto& [position, page] = *claimed->first;
      PageText& slot = *claimed->second;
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
  if (walk_error) std::rethrow_exception(walk_error);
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
