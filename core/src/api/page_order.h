// Which pages a whole-document extraction processes, and in which order.
//
// Two selections exist. The page order (build_page_order) goes through the
// document's page index and serves the streams and page lists. The page-tree
// walk (walk_selected_pages) goes through the document's page walker, yields
// page records as it meets them, and serves text and image extraction.
// Both give ascending page positions whatever order page_numbers has.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "api/options.h"
#include "document/page.h"

namespace vantrel::document {
class PDFDocument;
}

namespace vantrel::api {

// The 1-based page number that layout items carry for the page at `index`;
// it stays at INT32_MAX for positions past what 32 bits count.
inline std::int32_t pageno_of(std::size_t index) noexcept {
  return static_cast<std::int32_t>(std::min<std::size_t>(index, INT32_MAX - 1) + 1);
}

// Ascending page indices without repetitions: every page, or those listed in
// page_numbers (values past the last page ignored), cut to the first
// maxpages when maxpages > 0. Builds the document's page index when needed.
std::vector<std::size_t> build_page_order(const document::PDFDocument& doc, const ExtractOptions& options);

// Walks the page tree and calls on_page(position, page) for each selected
// position, in walk order. A position not listed in page_numbers is skipped,
// even when the walker failed there; once maxpages pages were taken, or every
// listed position was met, the walk stops. A walker error at a selected
// position is thrown (PdfError) and ends the walk.
void walk_selected_pages(const document::PDFDocument& doc, const ExtractOptions& options,
                         const std::function<void(std::size_t position, document::PDFPage page)>& on_page);

// The same, collected: (position, page) pairs in ascending position.
std::vector<std::pair<std::size_t, document::PDFPage>> select_pages_by_walk(const document::PDFDocument& doc,
                                                                             const ExtractOptions& options);

}  // namespace vantrel::api
