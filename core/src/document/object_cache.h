// The per-document cache of resolved objects: least recently used first, at
// most `capacity` entries. The caller holds the document's mutex around
// every call (a hit reorders the entries, so even a lookup writes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/hash.h"
#include "model/objects.h"

namespace vantrel::document {

using SharedObject = std::shared_ptr<const model::PDFObject>;

class ObjectCache {
 public:
  // A capacity of 0 stores and finds nothing.
  explicit ObjectCache(std::size_t capacity) : capacity_(capacity) {}

  // The cached object, made the most recently used; null when absent.
  SharedObject get(std::uint32_t objid);
  // Stores `value` as the most recently used entry, replacing an entry for
  // the same number and evicting the least recently used one beyond capacity.
  // Returns what it dropped, so that the caller can release it after
  // unlocking.
  SharedObject insert(std::uint32_t objid, SharedObject value);

  std::size_t capacity() const noexcept { return capacity_; }
  std::size_t size() const noexcept { return map_.size(); }
  // Numbers from least to most recently used.
  std::vector<std::uint32_t> order() const;

 private:
  using Order = std::list<std::pair<std::uint32_t, SharedObject>>;

  std::size_t capacity_;
  Order order_;
  std::unordered_map<std::uint32_t, Order::iterator, model::SeededIntHash> map_;
};

}  // namespace vantrel::document
