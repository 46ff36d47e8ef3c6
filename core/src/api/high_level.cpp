#include "api/high_level.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "api/page_order.h"
#include "api/page_run.h"
#include "document/document.h"
#include "document/page.h"
#include "error/input_limits.h"
#include "image/image_writer.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"

namespace vantrel::api::high_level {

namespace {

// Gives the whole free pages of the C heaps back to the system, once, after
// the workers of a stream have ended. Each worker builds its pages in the
// heap the C library gave its thread, and the kept records end up scattered
// between the freed scratch of page building (the library serves large
// blocks from the heap, not from their own mappings, once one such block was
// freed), so every worker's heap stays as large as its busiest page made it
// while most of it is free. This changes no setting of the allocator; it
// costs about a millisecond on a book of a hundred pages.
void release_free_heap_pages() noexcept {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

arena::ArenaPage process_page_arena(const document::PDFPage& page, layout::PDFTableCollector& collector,
                                    interp::PDFResourceManager& rsrcmgr,
                                    const std::shared_ptr<const document::PDFDocument>& doc) {
  run_page(collector, page, doc, rsrcmgr);
  std::optional<arena::ArenaPage> result = collector.take_result();
  if (!result) throw PdfError::decode("table collector produced no result");
  return std::move(*result);
}

PageStream extract_pages_stream(std::string_view bytes, const std::optional<ExtractOptions>& options) {
  return extract_pages_stream(model::SharedBytes::copy_of(bytes), options);
}

PageStream extract_pages_stream(model::SharedBytes bytes, const std::optional<ExtractOptions>& options,
                                std::optional<std::size_t> thread_count) {
  const ExtractOptions opts = options.value_or(ExtractOptions{});
  // The bytes are refused only where the document opener refuses them: the
  // same bytes must not give pages on one road and an error on another.
  std::shared_ptr<const document::PDFDocument> doc =
      document::PDFDocument::new_from_bytes_with_cache(std::move(bytes), opts.password, cache_capacity(opts.caching));
  return stream::extract_pages_stream_from_doc(std::move(doc), opts, thread_count.value_or(default_thread_count()));
}

std::vector<layout::LTPage> extract_pages_with_document(const std::shared_ptr<const document::PDFDocument>& doc,
                                                        const ExtractOptions& options,
                                                        std::optional<std::size_t> thread_count) {
  // The second opening shares the first one's bytes: only the parse is paid.
  PageStream stream = extract_pages_stream(doc->data().buffer(), options, thread_count);
  std::vector<layout::LTPage> pages;
  pages.reserve(stream.order().size());
  while (std::optional<PageResult<layout::LTPage>> item = stream.next()) {
    if (auto* err = std::get_if<PdfError>(&*item)) throw std::move(*err);
    pages.push_back(std::move(std::get<layout::LTPage>(*item)));
  }
  stream.wait_for_workers();
  release_free_heap_pages();
  return pages;
}

std::vector<layout::LTPage> extract_pages_with_images_with_document(
    const std::shared_ptr<const document::PDFDocument>& doc, const ExtractOptions& options,
    const std::string& output_dir, image::ExportFailures* failures) {
  auto writer = std::make_shared<image::ImageWriter>(output_dir);
  writer->set_byte_budget(limits::kMaxImageExportBytes);
  // Images name their colour spaces, lookup tables and ICC profiles by
  // reference as often as not.
  writer->set_resolver(doc);
  const layout::LAParams laparams = laparams_or_default(options.laparams);
  // One manager for the call, so font ids run on across its pages.
  interp::PDFResourceManager rsrcmgr = interp::PDFResourceManager::with_caching(options.caching);
  arena::PageArena arena;
  std::vector<layout::LTPage> pages;
  walk_selected_pages(*doc, options, [&](std::size_t position, document::PDFPage page) {
    arena.reset();
    layout::PDFPageAggregator aggregator =
        layout::PDFPageAggregator::new_with_imagewriter(laparams, pageno_of(position), writer, arena);
    pages.push_back(analyse_page(aggregator, page, doc, rsrcmgr));
  });
  if (failures) *failures = writer->failures();
  return pages;
}

}  // namespace vantrel::api::high_level
