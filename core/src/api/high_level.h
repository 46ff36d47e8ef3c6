// The whole-document extraction entry points: a document's text, its
// analysed pages, its pages with their images written to a directory, and
// the two routines that run one page through a device.
//
// Pages come in ascending page index whatever order page_numbers has; the
// page number a device gets is page index + 1. Problems inside a page's
// content never fail an entry point (the interpreter absorbs them); a page
// that cannot be read, or a fault while working on one, does, as the error
// of the first such page in page order.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/options.h"
#include "api/page_stream.h"
#include "arena/types.h"
#include "layout/types.h"
#include "model/shared_bytes.h"

namespace vantrel::document {
class PDFDocument;
class PDFPage;
}  // namespace vantrel::document
namespace vantrel::image {
struct ExportFailures;
}
namespace vantrel::interp {
class PDFResourceManager;
}
namespace vantrel::layout {
class PDFTableCollector;
}

namespace vantrel::api::high_level {

// Interprets `page` into `collector` and moves its recorded page out.
// Throws PdfError DecodeError "table collector produced no result" when it
// holds none. The page's items live in the collector's arena.
arena::ArenaPage process_page_arena(const document::PDFPage& page, layout::PDFTableCollector& collector,
                                    interp::PDFResourceManager& rsrcmgr,
                                    const std::shared_ptr<const document::PDFDocument>& doc);

// The text of the pages the page-tree walk selects, each page's text
// followed by one form feed, pages in ascending position. Pages run on a
// pool of default_thread_count threads (or `thread_count` when given).
// Throws the first page-tree error at a selected position, or a fault
// while processing a page (the first in page order).
std::string extract_text_with_document(const std::shared_ptr<const document::PDFDocument>& doc,
                                       const ExtractOptions& options,
                                       std::optional<std::size_t> thread_count = std::nullopt);

// Opens a document from PDF bytes as PDFDocument does (its errors where it
// refuses them, whatever precedes a header), with the options'
// password and an object cache of cache_capacity(caching), and starts a
// page stream over it. The string form copies the bytes; the shared form
// shares them (no copy).
PageStream extract_pages_stream(std::string_view bytes, const std::optional<ExtractOptions>& options);
PageStream extract_pages_stream(model::SharedBytes bytes, const std::optional<ExtractOptions>& options,
                                std::optional<std::size_t> thread_count = std::nullopt);

// Opens the document a second time from its own bytes (shared, not copied)
// with options.password, drains a page stream over that copy and returns
// the pages in ascending page index. The given document's caches are
// neither read nor filled. Throws the first error of the stream.
std::vector<layout::LTPage> extract_pages_with_document(const std::shared_ptr<const document::PDFDocument>& doc,
                                                        const ExtractOptions& options,
                                                        std::optional<std::size_t> thread_count = std::nullopt);

// On the calling thread: the pages the page-tree walk selects, analysed,
// with the images met on them written into `output_dir` (created with its
// missing parents) by one image writer whose numbering runs across the
// call, one resource manager and one arena for the call. Throws PdfError
// Io when the directory cannot be made, or the first page-tree error at a
// selected position (images already written stay). Images that could not
// be written are passed over; `failures`, when given, receives their trace.
std::vector<layout::LTPage> extract_pages_with_images_with_document(
    const std::shared_ptr<const document::PDFDocument>& doc, const ExtractOptions& options,
    const std::string& output_dir, image::ExportFailures* failures = nullptr);

}  // namespace vantrel::api::high_level
