// The document's page cache: lookups, stores and building on a miss.
#include "document/page_cache.h"

#include "document/document.h"
#include "document/document_state.h"
#include "document/page.h"

namespace vantrel::document {

SharedPage PDFDocument::get_cached_page(std::size_t index) const {
  std::lock_guard lock(state_->page_cache_mutex);
  return state_->page_cache.get(index);
}

void PDFDocument::cache_page(std::size_t index, SharedPage page) const {
  // Evicted pages are collected here so that their destruction runs after the mutex is released.
  std::vector<SharedPage> dropped;  // released after unlocking
  {
    std::lock_guard lock(state_->page_cache_mutex);
    dropped = state_->page_cache.insert(index, std::move(page));
  }
}

// Two callers missing on the same index can both build the page; the later store replaces the
// earlier one, and each caller keeps its own copy.
SharedPage PDFDocument::get_page_cached(std::size_t index) const {
  if (SharedPage hit = get_cached_page(index)) return hit;
  auto page = std::make_shared<const PDFPage>(PDFPage::get_page_by_index(*this, index));
  cache_page(index, page);
  return page;
}

std::vector<std::size_t> PDFDocument::page_cache_order() const {
  std::lock_guard lock(state_->page_cache_mutex);
  return state_->page_cache.order();
}

}  // namespace vantrel::document
