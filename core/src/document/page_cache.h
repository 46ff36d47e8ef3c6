// The per-document cache of built pages by page index: least recently stored
// or read first out, at most `capacity` pages. The caller holds the
// document's page-cache mutex around every call (a hit reorders, so even a
// lookup writes).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "document/handles.h"
#include "utils/bounded_cache.h"

namespace vantrel::document {

class PageCache {
 public:
  // What every document uses, whether or not objects are cached.
  static constexpr std::size_t kDocumentCapacity = 64;

  // A capacity of 0 keeps nothing.
  explicit PageCache(std::size_t capacity) : cache_(capacity) {}

  // The page under `index`, made the newest entry; null when absent.
  SharedPage get(std::size_t index) { return cache_.get(index); }
  // Stores `page` as the newest entry (replacing one under the same index)
  // and evicts the oldest beyond capacity. Returns what it dropped, so that
  // the caller can release it after unlocking.
  std::vector<SharedPage> insert(std::size_t index, SharedPage page) { return cache_.insert(index, std::move(page)); }

  std::size_t capacity() const noexcept { return cache_.capacity(); }
  std::size_t size() const noexcept { return cache_.size(); }
  // Page indices from oldest to newest.
  std::vector<std::size_t> order() const { return cache_.order(); }

 private:
  utils::BoundedCache<std::size_t, SharedPage> cache_;
};

}  // namespace vantrel::document
