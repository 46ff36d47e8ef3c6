// The per-document cache of resolved objects: least recently used first, at
// most `capacity` entries and limits::kMaxObjectCacheBytes of estimated
// size. The caller holds the document's mutex around every call (a hit
// reorders the entries, so even a lookup writes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/handles.h"
#include "error/input_limits.h"
#include "model/hash.h"
#include "model/objects.h"
#include "utils/bounded_cache.h"

namespace vantrel::document {

// Bytes an object holds of its own: its nodes, keys, strings, decoded and
// decrypted stream data; raw stream data that slice the file are not counted.
std::size_t estimated_size(const model::PDFObject& obj);
// The same for a dictionary held outside an object.
std::size_t estimated_size(const model::Dict& dict);

class ObjectCache {
 public:
  // A capacity of 0 stores and finds nothing.
  explicit ObjectCache(std::size_t capacity, std::size_t max_bytes = limits::kMaxObjectCacheBytes)
      : cache_(capacity, max_bytes) {}

  // The cached object, made the most recently used; null when absent.
  SharedObject get(std::uint32_t objid) { return cache_.get(objid); }
  // Stores `value` as the most recently used entry, replacing an entry for
  // the same number and evicting the least recently used ones beyond the
  // capacity or the byte budget. Returns what it dropped, so that the caller
  // can release it after unlocking.
  std::vector<SharedObject> insert(std::uint32_t objid, SharedObject value) {
    const std::size_t bytes = value ? estimated_size(*value) : 0;
    return cache_.insert(objid, std::move(value), bytes);
  }
  // The same with the size estimated beforehand (outside the caller's lock).
  std::vector<SharedObject> insert(std::uint32_t objid, SharedObject value, std::size_t bytes) {
    return cache_.insert(objid, std::move(value), bytes);
  }

  std::size_t capacity() const noexcept { return cache_.capacity(); }
  std::size_t size() const noexcept { return cache_.size(); }
  std::size_t bytes() const noexcept { return cache_.bytes(); }
  // Numbers from least to most recently used.
  std::vector<std::uint32_t> order() const { return cache_.order(); }

 private:
  utils::BoundedCache<std::uint32_t, SharedObject, model::SeededIntHash> cache_;
};

}  // namespace vantrel::document
