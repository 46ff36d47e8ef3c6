// The ordered page stream: the analysed pages of a page order, processed on
// a private pool in the background and handed out strictly in page order.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "api/options.h"
#include "api/ordered_stream.h"
#include "layout/types.h"

namespace vantrel::document {
class PDFDocument;
}

namespace vantrel::api {

class PageStream : public OrderedStream<layout::LTPage> {
 public:
  using OrderedStream::OrderedStream;

  // The next page in order, the first error (then the end), or nothing at
  // the end. Blocks until the page is there.
  std::optional<PageResult<layout::LTPage>> next() {
    auto item = next_indexed();
    if (!item) return std::nullopt;
    return std::move(item->second);
  }
};

namespace stream {

// Starts a page stream over `doc` (already open: the password is not used):
// the order of build_page_order, default_thread_count workers, each page
// fetched (and put in the document's page cache), interpreted into a page
// aggregator with the options' layout parameters (defaulted) and the page
// number index + 1, and analysed. The producer keeps `doc` until it ends.
// Threads that cannot be started leave the work to those that did (the
// consumer's own thread at least).
PageStream extract_pages_stream_from_doc(std::shared_ptr<const document::PDFDocument> doc,
                                         const ExtractOptions& options);
// The same with a given number of workers (tests, benchmarks).
PageStream extract_pages_stream_from_doc(std::shared_ptr<const document::PDFDocument> doc,
                                         const ExtractOptions& options, std::size_t thread_count);

}  // namespace stream

}  // namespace vantrel::api
