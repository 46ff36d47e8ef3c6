#include "document/xref_chain.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <type_traits>

namespace vantrel::document {

// The runs point into the sections' arrays while the sections move into the
// document's vector, which grows: a move must never copy them.
static_assert(std::is_nothrow_move_constructible_v<XRef>);

void XRefChain::begin(XRef& x, std::uint64_t rows) {
  section_ = &x;
  rows_ = rows;
  // A section read again (its offsets moved) starts over.
  pending_ = 0;
  spent_ = false;
}

bool XRefChain::take() noexcept {
  if (used_ + pending_ >= budget_) {
    spent_ = true;
    return false;
  }
  ++pending_;
  return true;
}

XRefEntry XRefChain::moved(const XRefEntry& entry) const noexcept {
  XRefEntry e = entry;
  if (shift_ != 0 && !e.in_stream && e.offset <= file_len_ - std::min(shift_, file_len_)) e.offset += shift_;
  return e;
}

bool XRefChain::add(std::uint32_t objid, const XRefEntry& entry) {
  if (spent_) return false;
  if (shift_ == 0) return add_one(objid, entry);
  return add_one(objid, moved(entry));
}

bool XRefChain::add_alike(std::uint32_t first, std::uint64_t count, const XRefEntry& entry) {
  const XRefEntry e = moved(entry);
  while (count > 0) {
    if (spent_) return false;
    // The numbers from `first` on that a newer section gives the same
    // entry, all of them at once where that section gives them alike.
    const Run* run = nullptr;
    const XRefEntry* known = newest(first, &run);
    if (!known || !(*known == e)) {
      if (!store(first, e)) return false;
      ++first;
      --count;
      continue;
    }
    const std::uint64_t same = run->uniform ? std::min(count, run->end() - first) : 1;
    if (!repeat(first, same)) return false;
    first += static_cast<std::uint32_t>(same);
    count -= same;
  }
  return true;
}

bool XRefChain::repeat(std::uint32_t first, std::uint64_t count) {
  auto& runs = section_->repeated;
  if (!runs.empty() && std::uint64_t{runs.back().first} + runs.back().second == first &&
      runs.back().second + count <= std::numeric_limits<std::uint32_t>::max()) {
    runs.back().second += static_cast<std::uint32_t>(count);
    return true;
  }
  if (!take()) return false;
  runs.emplace_back(first, static_cast<std::uint32_t>(count));
  return true;
}

bool XRefChain::add_one(std::uint32_t objid, const XRefEntry& e) {
  if (const XRefEntry* known = newest(objid); known && *known == e) return repeat(objid, 1);
  return store(objid, e);
}

bool XRefChain::store(std::uint32_t objid, const XRefEntry& e) {
  if (!take()) return false;
  XRef& x = *section_;
  // Reserved once, never grown by copying: a section of millions of new
  // entries holds them in one array.
  if (x.offsets.empty() && rows_ > 0) x.offsets.reserve(static_cast<std::size_t>(std::min(rows_, budget_ - used_)));
  x.offsets[objid] = e;
  return true;
}

const XRefEntry* XRefChain::newest(std::uint32_t objid, const Run** found) {
  auto ends_by = [](const Run& r, std::uint32_t n) { return r.end() <= n; };
  for (Level& level : levels_) {
    const std::vector<Run>& v = level.runs;
    std::size_t at = level.cursor;
    if (at > 0 && v[at - 1].end() > objid) {
      at = static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), objid, ends_by) - v.begin());
    } else {
      // The next number of a range is in this run or a step or two on; a
      // jump is searched.
      for (int steps = 0; at < v.size() && v[at].end() <= objid; ++at) {
        if (++steps == 8) {
          at = static_cast<std::size_t>(
              std::lower_bound(v.begin() + static_cast<std::ptrdiff_t>(at), v.end(), objid, ends_by) - v.begin());
          break;
        }
      }
    }
    level.cursor = at;
    if (at < v.size() && v[at].first <= objid) {
      const Run& run = v[at];
      if (found) *found = &run;
      return run.uniform ? &run.items->second : &run.items[objid - run.first].second;
    }
  }
  return nullptr;
}

void XRefChain::accept(const XRef& x) {
  used_ += pending_;
  pending_ = 0;
  section_ = nullptr;
  Level fresh;
  for (const XRefMap::value_type& item : x.offsets) {
    if (newest(item.first)) continue;
    if (!fresh.runs.empty()) {
      Run& run = fresh.runs.back();
      if (run.end() == item.first && run.items + run.count == &item &&
          run.count < std::numeric_limits<std::uint32_t>::max()) {
        run.uniform = run.uniform && item.second == run.items->second;
        ++run.count;
        continue;
      }
    }
    fresh.runs.push_back(Run{item.first, 1, &item, true});
  }
  if (fresh.runs.empty()) return;
  levels_.push_back(std::move(fresh));
  // Two levels of like size become one: each run is merged again only as
  // often as its level doubles.
  while (levels_.size() >= 2 && levels_[levels_.size() - 2].runs.size() <= 2 * levels_.back().runs.size()) {
    Level& older = levels_[levels_.size() - 2];
    Level& newer = levels_.back();
    std::vector<Run> merged;
    merged.reserve(older.runs.size() + newer.runs.size());
    std::merge(older.runs.begin(), older.runs.end(), newer.runs.begin(), newer.runs.end(),
               std::back_inserter(merged), [](const Run& a, const Run& b) { return a.first < b.first; });
    older.runs = std::move(merged);
    levels_.pop_back();
  }
  for (Level& level : levels_) level.cursor = 0;
}

}  // namespace vantrel::document
