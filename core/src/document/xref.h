// Cross-reference data: where each object of one section is stored.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "model/hash.h"
#include "model/objects.h"

namespace vantrel::document {

struct XRefEntry {
  // Byte offset of the object's header; for an object inside an object
  // stream, its index within that stream.
  std::size_t offset = 0;
  // 0 for objects in object streams.
  std::uint32_t genno = 0;
  bool in_stream = false;
  // Present exactly when in_stream is set.
  std::optional<std::uint32_t> stream_objid;

  friend bool operator==(const XRefEntry&, const XRefEntry&) = default;
};

// A section's entries by object number: one array sorted by number. Tables
// list numbers in ascending runs, so entries are appended as read and
// sorted once, by seal(), only when they came out of order; a later entry
// for a number replaces an earlier one. A compressed cross-reference stream
// can announce millions of entries in a few kilobytes: held so, each costs
// its bytes and no allocation of its own, to build, to look up and to free.
class XRefMap {
 public:
  using value_type = std::pair<std::uint32_t, XRefEntry>;
  using const_iterator = std::vector<value_type>::const_iterator;
  using iterator = std::vector<value_type>::iterator;

  // The entry of `objid` to be written; while entries are added, reading
  // waits for seal().
  XRefEntry& operator[](std::uint32_t objid) {
    if (!items_.empty() && objid <= items_.back().first) {
      if (objid == items_.back().first) return items_.back().second;
      sorted_ = false;
    }
    return items_.emplace_back(objid, XRefEntry{}).second;
  }
  // Orders the entries by number, the last written of a number kept. Every
  // reader of a section sees it sealed.
  void seal() {
    if (sorted_) return;
    std::stable_sort(items_.begin(), items_.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    // Of equal numbers, the last written stays.
    auto out = items_.begin();
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (std::next(it) != items_.end() && std::next(it)->first == it->first) continue;
      *out++ = std::move(*it);
    }
    items_.erase(out, items_.end());
    sorted_ = true;
  }
  // Gives back what was reserved for entries that were not stored.
  void shrink() {
    if (items_.capacity() / 2 > items_.size()) items_.shrink_to_fit();
  }
  void reserve(std::size_t n) { items_.reserve(n); }

  const_iterator find(std::uint32_t objid) const noexcept {
    auto it = std::lower_bound(items_.begin(), items_.end(), objid,
                               [](const value_type& e, std::uint32_t n) { return e.first < n; });
    return it != items_.end() && it->first == objid ? it : items_.end();
  }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }

 private:
  std::vector<value_type> items_;
  bool sorted_ = true;
};

// One cross-reference section: a classic table, a cross-reference stream, or
// the section rebuilt by scanning the file for object headers.
struct XRef {
  using Map = XRefMap;

  // Entries in use; free entries are not stored, nor an entry that a newer
  // section of the chain gives the same (see XRefChain).
  Map offsets;
  // The numbers of such entries, as runs (first, count).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> repeated;
  // Empty when the section has no readable trailer.
  model::Dict trailer;
  bool is_fallback = false;
  // One past the highest object number the section's subsections or ranges
  // cover, free entries included: a chain whose sections all stop short of
  // its /Size has lost entries.
  std::uint64_t listed_end = 0;

  // Every number the section lists in use, ascending, each once.
  std::vector<std::uint32_t> objids() const {
    std::vector<std::uint32_t> ids;
    ids.reserve(listed_count());
    for (const auto& [id, e] : offsets) ids.push_back(id);
    for (const auto& [first, count] : repeated)
      for (std::uint32_t i = 0; i < count; ++i) ids.push_back(first + i);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
  }
  // How many numbers the section lists in use.
  std::size_t listed_count() const noexcept {
    std::size_t n = offsets.size();
    for (const auto& run : repeated) n += run.second;
    return n;
  }

  const XRefEntry* get_pos(std::uint32_t objid) const {
    auto it = offsets.find(objid);
    return it == offsets.end() ? nullptr : &it->second;
  }
};

}  // namespace vantrel::document
