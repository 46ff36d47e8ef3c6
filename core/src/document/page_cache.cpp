#include "document/page_cache.h"

#include "document/document.h"
#include "document/page.h"

namespace vantrel::document {

SharedPage PageCache::get(std::size_t index) {
  auto it = map_.find(index);
  if (it == map_.end()) return nullptr;
  order_.splice(order_.end(), order_, it->second);
  return it->second->second;
}

SharedPage PageCache::insert(std::size_t index, SharedPage page) {
  if (capacity_ == 0) return page;
  if (auto it = map_.find(index); it != map_.end()) {
    SharedPage old = std::move(it->second->second);
    order_.erase(it->second);
    map_.erase(it);
    order_.emplace_back(index, std::move(page));
    map_.emplace(index, std::prev(order_.end()));
    return old;
  }
  order_.emplace_back(index, std::move(page));
  map_.emplace(index, std::prev(order_.end()));
  SharedPage dropped;
  if (map_.size() > capacity_) {
    dropped = std::move(order_.front().second);
    map_.erase(order_.front().first);
    order_.pop_front();
  }
  return dropped;
}

std::vector<std::size_t> PageCache::order() const {
  std::vector<std::size_t> out;
  out.reserve(order_.size());
  for (const auto& e : order_) out.push_back(e.first);
  return out;
}

SharedPage PDFDocument::get_cached_page(std::size_t index) const {
  std::lock_guard lock(page_cache_mutex_);
  return page_cache_.get(index);
}

void PDFDocument::cache_page(std::size_t index, SharedPage page) const {
  SharedPage dropped;
  {
    std::lock_guard lock(page_cache_mutex_);
    dropped = page_cache_.insert(index, std::move(page));
  }
}

SharedPage PDFDocument::get_page_cached(std::size_t index) const {
  if (SharedPage hit = get_cached_page(index)) return hit;
  auto page = std::make_shared<const PDFPage>(PDFPage::get_page_by_index(*this, index));
  cache_page(index, page);
  return page;
}

std::vector<std::size_t> PDFDocument::page_cache_order() const {
  std::lock_guard lock(page_cache_mutex_);
  return page_cache_.order();
}

}  // namespace vantrel::document
