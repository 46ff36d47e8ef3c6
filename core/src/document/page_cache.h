// The per-document cache of built pages by page index: least recently stored
// or read first out, at most `capacity` pages. The caller holds the
// document's page-cache mutex around every call (a hit reorders, so even a
// lookup writes).
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::document {

class PDFPage;
using SharedPage = std::shared_ptr<const PDFPage>;

class PageCache {
 public:
  // What every document uses, whether or not objects are cached.
  static constexpr std::size_t kDocumentCapacity = 64;

  // A capacity of 0 keeps nothing.
  explicit PageCache(std::size_t capacity) : capacity_(capacity) {}

  // The page under `index`, made the newest entry; null when absent.
  SharedPage get(std::size_t index);
  // Stores `page` as the newest entry (replacing one under the same index)
  // and evicts the oldest beyond capacity. Returns what it dropped, so that
  // the caller can release it after unlocking.
  SharedPage insert(std::size_t index, SharedPage page);

  std::size_t capacity() const noexcept { return capacity_; }
  std::size_t size() const noexcept { return map_.size(); }
  // Page indices from oldest to newest.
  std::vector<std::size_t> order() const;

 private:
  using Order = std::list<std::pair<std::size_t, SharedPage>>;

  std::size_t capacity_;
  Order order_;
  std::unordered_map<std::size_t, Order::iterator> map_;
};

}  // namespace vantrel::document
