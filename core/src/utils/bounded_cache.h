// A cache bounded by entry count and by a byte budget, least recently used
// first out: the one template behind the document's object, page and
// object-stream caches. Not thread-safe: the owner locks around every call
// (a hit reorders, so even a lookup writes). Evicted values are handed back
// so that the owner can release them after unlocking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::utils {

template <class Key, class Value, class Hash = std::hash<Key>>
class BoundedCache {
 public:
  // At most `max_entries` entries (0 stores and finds nothing) whose sizes
  // sum to at most `max_bytes`, except that the newest `keep_entries` (at
  // least the one just stored) stay whatever their size: an entry larger
  // than the budget is kept alone (or with keep_entries - 1 others) rather
  // than not at all, since not keeping it would rebuild it on every use.
  explicit BoundedCache(std::size_t max_entries, std::size_t max_bytes = SIZE_MAX, std::size_t keep_entries = 1)
      : max_entries_(max_entries), max_bytes_(max_bytes), keep_entries_(keep_entries < 1 ? 1 : keep_entries) {}

  // The cached value, made the most recently used; Value{} when absent.
  Value get(const Key& key) {
    auto it = map_.find(key);
    if (it == map_.end()) return Value{};
    order_.splice(order_.end(), order_, it->second);
    return it->second->value;
  }
  bool contains(const Key& key) const { return map_.contains(key); }

  // Stores `value` (of `bytes` estimated size) as the most recently used
  // entry, replacing one under the same key, and evicts from the least
  // recently used end beyond either bound. Returns what it dropped (the
  // value itself when nothing is stored).
  std::vector<Value> insert(const Key& key, Value value, std::size_t bytes = 0) {
    std::vector<Value> dropped;
    if (max_entries_ == 0) {
      dropped.push_back(std::move(value));
      return dropped;
    }
    if (auto it = map_.find(key); it != map_.end()) {
      bytes_ -= it->second->bytes;
      dropped.push_back(std::move(it->second->value));
      order_.erase(it->second);
      map_.erase(it);
    }
    while (!order_.empty() && (order_.size() >= max_entries_ ||
                               (over_budget(bytes) && order_.size() >= keep_entries_))) {
      Entry& old = order_.front();
      bytes_ -= old.bytes;
      dropped.push_back(std::move(old.value));
      map_.erase(old.key);
      order_.pop_front();
    }
    order_.push_back(Entry{key, std::move(value), bytes});
    map_.emplace(key, std::prev(order_.end()));
    bytes_ += bytes;
    return dropped;
  }

  std::size_t capacity() const noexcept { return max_entries_; }
  std::size_t size() const noexcept { return map_.size(); }
  std::size_t bytes() const noexcept { return bytes_; }
  // Keys from least to most recently used.
  std::vector<Key> order() const {
    std::vector<Key> out;
    out.reserve(order_.size());
    for (const Entry& e : order_) out.push_back(e.key);
    return out;
  }

 private:
  struct Entry {
    Key key;
    Value value;
    std::size_t bytes;
  };
  using Order = std::list<Entry>;

  bool over_budget(std::size_t incoming) const noexcept {
    return bytes_ > max_bytes_ || incoming > max_bytes_ - bytes_;
  }

  std::size_t max_entries_;
  std::size_t max_bytes_;
  std::size_t keep_entries_;
  std::size_t bytes_ = 0;
  Order order_;
  std::unordered_map<Key, typename Order::iterator, Hash> map_;
};

}  // namespace vantrel::utils
