/*
 * Turns the page selection in ExtractOptions into page positions in two ways. build_page_order
 * counts pages through the document's page index and returns a finished list. walk_selected_pages
 * steps the page walker and hands each selected page to a callback as it meets it. Both normalise
 * page_numbers through wanted_positions (sorted, without repeats) and cap the count with
 * page_limit. select_pages_by_walk collects the walk's callbacks into a vector.
 */
#include "api/page_order.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "document/document.h"
#include "document/page_index.h"
#include "document/page_tree.h"
#include "error/error.h"

namespace vantrel::api {

namespace {

// page_numbers sorted, without repetitions; an empty optional for "all".
std::optional<std::vector<std::uint64_t>> wanted_positions(const ExtractOptions& options) {
  if (!options.page_numbers) return std::nullopt;
  std::vector<std::uint64_t> v = *options.page_numbers;
  std::sort(v.begin(), v.end());
  // Sorting first lets unique drop every repeat, so {3, 1, 3} becomes {1, 3}; the walk's
  // binary_search also depends on this order.
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

std::size_t page_limit(const ExtractOptions& options) {
  // A maxpages of 0, or one too large for size_t on a 32-bit build, becomes the size_t maximum, so
  // no cap applies.
  if (options.maxpages == 0 || options.maxpages > std::numeric_limits<std::size_t>::max())
    return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(options.maxpages);
}

}  // namespace

std::vector<std::size_t> build_page_order(const document::PDFDocument& doc, const ExtractOptions& options) {
  const std::size_t count = doc.page_index().len();
  const std::size_t limit = page_limit(options);
  std::vector<std::size_t> order;
  if (const auto wanted = wanted_positions(options)) {
    for (std::uint64_t p : *wanted) {
      // Breaking at the first value past the page count is enough because the list is ascending:
      // with 5 pages, {1, 4, 7, 9} gives {1, 4}.
      if (p >= count || order.size() >= limit) break;
      order.push_back(static_cast<std::size_t>(p));
    }
  } else {
    const std::size_t n = std::min(count, limit);
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) order.push_back(i);
  }
  return order;
}

void walk_selected_pages(const document::PDFDocument& doc, const ExtractOptions& options,
                         const std::function<void(std::size_t, document::PDFPage)>& on_page) {
  const auto wanted = wanted_positions(options);
  const std::size_t limit = page_limit(options);
  // An empty list selects nothing, so the walker is never started.
  if (wanted && wanted->empty()) return;
  document::PageIterator pages(doc);
  std::size_t taken = 0;
  std::size_t listed_met = 0;
  for (std::size_t position = 0;; ++position) {
    // Once maxpages were taken, a further selected item would end the walk
    // and an unselected one be skipped: nothing else can happen, so stop.
    // The same holds once every listed position was met.
    if (taken >= limit) return;
    if (wanted && listed_met == wanted->size()) return;
    const bool selected = !wanted || std::binary_search(wanted->begin(), wanted->end(), position);
    std::optional<document::PDFPage> page;
    try {
      page = pages.next();
    } catch (const PdfError&) {
      // A walker failure at an unselected position is passed over, and the loop asks the walker
      // for the following position.
      if (!selected) continue;
      throw;
    }
    // The walker ran out of pages, so listed positions past the last page end the walk without an
    // error.
    if (!page) return;
    if (!selected) continue;
    if (wanted) ++listed_met;
    ++taken;
    on_page(position, std::move(*page));
  }
}

std::vector<std::pair<std::size_t, document::PDFPage>> select_pages_by_walk(const document::PDFDocument& doc,
                                                                             const ExtractOptions& options) {
  std::vector<std::pair<std::size_t, document::PDFPage>> out;
  walk_selected_pages(doc, options,
                      [&](std::size_t pos, document::PDFPage page) { out.emplace_back(pos, std::move(page)); });
  return out;
}

}  // namespace vantrel::api
