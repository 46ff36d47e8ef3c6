// A dictionary that keeps its keys in insertion order (a file's dictionaries
// list their keys in the file's order, and so do their Python conversions on
// every run): a flat vector of key-value pairs, searched directly while it is
// small, with a seeded open-addressing index once it grows, so that a
// dictionary of many keys stays linear to build and constant to search.
//
// The value type may be incomplete where the dictionary is named (the object
// model's values hold dictionaries of themselves); it must be complete where
// members are used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/hash.h"

namespace vantrel::model {

template <class V>
class OrderedDict {
 public:
  using key_type = std::string;
  using mapped_type = V;
  using value_type = std::pair<std::string, V>;
  using size_type = std::size_t;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  OrderedDict() = default;
  // A repeated key keeps its first value.
  OrderedDict(std::initializer_list<value_type> init) {
    reserve(init.size());
    for (const value_type& kv : init) try_emplace(kv.first, kv.second);
  }

  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  const_iterator cbegin() const noexcept { return items_.begin(); }
  const_iterator cend() const noexcept { return items_.end(); }

  size_type size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  void reserve(size_type n) { items_.reserve(n); }
  void clear() noexcept {
    items_.clear();
    index_.clear();
  }

  // Drops the last entry. The index goes too (searches then run through the
  // entries, as while small): nothing is allocated, so teardown may use it.
  void pop_back() noexcept {
    items_.pop_back();
    index_.clear();
  }

  iterator find(std::string_view key) noexcept { return items_.begin() + position(key); }
  const_iterator find(std::string_view key) const noexcept { return items_.begin() + position(key); }
  bool contains(std::string_view key) const noexcept { return position(key) != items_.size(); }
  size_type count(std::string_view key) const noexcept { return contains(key) ? 1 : 0; }

  V& at(std::string_view key) {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("dictionary key not found");
    return it->second;
  }
  const V& at(std::string_view key) const {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("dictionary key not found");
    return it->second;
  }
  V& operator[](std::string_view key) { return try_emplace(key).first->second; }

  // Adds `key` with a value made from `args` unless present; the position is
  // the end. Returns the entry and whether it was added.
  template <class K, class... A>
  std::pair<iterator, bool> try_emplace(K&& key, A&&... args) {
    const std::string_view k(key);
    const size_type at = position(k);
    if (at != items_.size()) return {items_.begin() + at, false};
    items_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                        std::forward_as_tuple(std::forward<A>(args)...));
    added();
    return {items_.end() - 1, true};
  }
  template <class K, class M>
  std::pair<iterator, bool> emplace(K&& key, M&& value) {
    return try_emplace(std::forward<K>(key), std::forward<M>(value));
  }
  std::pair<iterator, bool> insert(value_type kv) { return try_emplace(std::move(kv.first), std::move(kv.second)); }
  // Replaces the value of a present key in place (its position stays, as a
  // repeated key of a Python dict does), else adds at the end.
  template <class K, class M>
  std::pair<iterator, bool> insert_or_assign(K&& key, M&& value) {
    const std::string_view k(key);
    const size_type at = position(k);
    if (at != items_.size()) {
      items_[at].second = std::forward<M>(value);
      return {items_.begin() + at, false};
    }
    return try_emplace(std::forward<K>(key), std::forward<M>(value));
  }

  // Erasing shifts the later entries (and rebuilds the index): rare here.
  size_type erase(std::string_view key) {
    const size_type at = position(key);
    if (at == items_.size()) return 0;
    erase(items_.begin() + at);
    return 1;
  }
  iterator erase(const_iterator it) {
    const auto at = it - items_.cbegin();
    items_.erase(it);
    if (!index_.empty()) rebuild_index();
    return items_.begin() + at;
  }

  // Equal when both hold the same keys with equal values, whatever the order.
  friend bool operator==(const OrderedDict& a, const OrderedDict& b) {
    if (a.size() != b.size()) return false;
    for (const value_type& kv : a) {
      auto it = b.find(kv.first);
      if (it == b.end() || !(it->second == kv.second)) return false;
    }
    return true;
  }

 private:
  // Searched directly up to this size; a key's bytes are compared only when
  // the lengths match, so a short search costs little more than a hash.
  static constexpr size_type kIndexFrom = 16;

  static bool same_key(const std::string& a, std::string_view b) noexcept {
    return a.size() == b.size() && (b.empty() || std::memcmp(a.data(), b.data(), b.size()) == 0);
  }
  static std::size_t hash(std::string_view k) noexcept {
    return static_cast<std::size_t>(seeded_hash(k.data(), k.size()));
  }

  // The entry's position, or size() when absent.
  size_type position(std::string_view key) const noexcept {
    if (index_.empty()) {
      for (size_type i = 0; i < items_.size(); ++i)
        if (same_key(items_[i].first, key)) return i;
      return items_.size();
    }
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = hash(key) & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t e = index_[slot];
      if (e == 0) return items_.size();
      if (same_key(items_[e - 1].first, key)) return e - 1;
    }
  }

  // The entry just appended joins the index (built once the size passes
  // kIndexFrom, doubled at half load).
  void added() {
    if (items_.size() <= kIndexFrom) return;
    if (index_.empty() || items_.size() * 2 > index_.size()) {
      rebuild_index();
      return;
    }
    place(items_.size() - 1);
  }
  void rebuild_index() {
    index_.clear();
    if (items_.size() <= kIndexFrom) return;
    std::size_t cap = 64;
    while (cap < items_.size() * 4) cap *= 2;
    index_.assign(cap, 0);
    for (size_type i = 0; i < items_.size(); ++i) place(i);
  }
  void place(size_type i) {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hash(items_[i].first) & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<std::uint32_t>(i + 1);
  }

  std::vector<value_type> items_;
  std::vector<std::uint32_t> index_;  // position + 1 per used slot; empty while small
};

}  // namespace vantrel::model
