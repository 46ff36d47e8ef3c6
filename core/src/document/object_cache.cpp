#include "document/object_cache.h"

#include <vector>

namespace vantrel::document {

SharedObject ObjectCache::get(std::uint32_t objid) {
  if (capacity_ == 0) return nullptr;
  auto it = map_.find(objid);
  if (it == map_.end()) return nullptr;
  order_.splice(order_.end(), order_, it->second);
  return it->second->second;
}

SharedObject ObjectCache::insert(std::uint32_t objid, SharedObject value) {
  if (capacity_ == 0) return value;
  auto it = map_.find(objid);
  if (it != map_.end()) {
    std::swap(it->second->second, value);
    order_.splice(order_.end(), order_, it->second);
    return value;
  }
  order_.emplace_back(objid, std::move(value));
  map_.emplace(objid, std::prev(order_.end()));
  SharedObject dropped;
  if (map_.size() > capacity_) {
    dropped = std::move(order_.front().second);
    map_.erase(order_.front().first);
    order_.pop_front();
  }
  return dropped;
}

std::vector<std::uint32_t> ObjectCache::order() const {
  std::vector<std::uint32_t> out;
  out.reserve(order_.size());
  for (const auto& e : order_) out.push_back(e.first);
  return out;
}

}  // namespace vantrel::document
