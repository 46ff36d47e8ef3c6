/*
 * Builds the ordered stream of laid-out pages. The page order is computed up front from the
 * options. Each worker then runs the page closure, which fetches the shared page, resets its
 * arena, and lays the page out with a new resource manager and aggregator. The shorter overload
 * takes its thread count from default_thread_count.
 */
#include "api/page_stream.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "api/high_level.h"
#include "api/page_order.h"
#include "api/page_run.h"
#include "document/document.h"
#include "document/page.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"

namespace vantrel::api {

namespace stream {

PageStream extract_pages_stream_from_doc(std::shared_ptr<const document::PDFDocument> doc,
                                         const ExtractOptions& options) {
  return extract_pages_stream_from_doc(std::move(doc), options, default_thread_count());
}

PageStream extract_pages_stream_from_doc(std::shared_ptr<const document::PDFDocument> doc,
                                         const ExtractOptions& options, std::size_t thread_count) {
  const layout::LAParams laparams = laparams_or_default(options.laparams);
  std::vector<std::size_t> order = build_page_order(*doc, options);
  const bool caching = options.caching;
  // The closure owns the document pointer, and the stream's producer owns the closure, so the
  // document stays alive until the producer lets go of the work.
  PageWork<layout::LTPage> work = [doc = std::move(doc), laparams, caching](
                                      std::size_t idx, arena::PageArena& arena) -> PageResult<layout::LTPage> {
    // Shared with the document's page cache rather than copied; a page
    // another caller already fetched is taken from there.
    const document::SharedPage page = doc->get_page_cached(idx);
    // The arena still holds what the previous page on this worker left, so it is reset before the
    // aggregator uses it.
    arena.reset();
    interp::PDFResourceManager rsrcmgr = interp::PDFResourceManager::with_caching(caching);
    layout::PDFPageAggregator aggregator(laparams, pageno_of(idx), arena);
    return analyse_page(aggregator, *page, doc, rsrcmgr);
  };
  return start_ordered_stream<layout::LTPage, PageStream>(std::move(order), thread_count, std::move(work));
}

}  // namespace stream

}  // namespace vantrel::api
