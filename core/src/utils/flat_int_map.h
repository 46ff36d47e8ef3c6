// A map from 32-bit codes to values in one open-addressed table (linear
// probing, at most three quarters full). Fonts hold such maps with tens of
// thousands of codes; a heap node per code cost more to build, walk and free
// than the lookups they served. Keys are mixed with the process's secret
// seed, so a file cannot choose codes that pile up in one run of slots.
// No removal: the maps are built once and then only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "model/hash.h"

namespace vantrel::utils {

template <class V>
class FlatIntMap {
 public:
  FlatIntMap() = default;
  FlatIntMap(std::initializer_list<std::pair<std::uint32_t, V>> items) {
    for (const auto& [k, v] : items) insert_or_assign(k, v);
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  void reserve(std::size_t n) {
    std::size_t capacity = 16;
    while (capacity / 4 * 3 < n) capacity *= 2;
    if (capacity > slots_.size()) rehash(capacity);
  }

  const V* find(std::uint32_t key) const noexcept {
    if (size_ == 0) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = start(key, mask);; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }

  // The value of `key`, added value-initialised when the key had none
  // (`added` says so).
  V& slot(std::uint32_t key, bool& added) {
    if (size_ + 1 > slots_.size() / 4 * 3) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = start(key, mask);
    while (slots_[i].used && slots_[i].key != key) i = (i + 1) & mask;
    Slot& s = slots_[i];
    added = !s.used;
    if (added) {
      s.used = true;
      s.key = key;
      ++size_;
    }
    return s.value;
  }

  void insert_or_assign(std::uint32_t key, V value) {
    bool added = false;
    slot(key, added) = std::move(value);
  }
  // Keeps an existing value.
  void emplace(std::uint32_t key, V value) {
    bool added = false;
    V& v = slot(key, added);
    if (added) v = std::move(value);
  }

  template <class F>
  void for_each(F&& f) const {
    for (const Slot& s : slots_)
      if (s.used) f(s.key, s.value);
  }

 private:
  struct Slot {
    std::uint32_t key = 0;
    bool used = false;
    V value{};
  };
  std::vector<Slot> slots_;  // a power of two long
  std::size_t size_ = 0;

  static std::size_t start(std::uint32_t key, std::size_t mask) noexcept {
    return static_cast<std::size_t>(model::seeded_int_hash(key)) & mask;
  }

  void rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    const std::size_t mask = capacity - 1;
    for (Slot& s : old) {
      if (!s.used) continue;
      std::size_t i = start(s.key, mask);
      while (slots_[i].used) i = (i + 1) & mask;
      slots_[i] = std::move(s);
    }
  }
};

}  // namespace vantrel::utils
