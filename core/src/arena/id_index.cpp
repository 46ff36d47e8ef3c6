/*
 * Linear-probing storage behind find(): slots sit in a power-of-two table where id 0 marks a free
 * slot, and the table doubles from 64 whenever an insert would pass half full, e.g. the 33rd
 * insert into 64 slots.
 */
#include "arena/id_index.h"

#include <algorithm>

namespace vantrel::arena {

void IdIndex::insert(std::uint64_t hash, std::uint32_t id) {
  // Load factor at most one half keeps probe runs short.
  if ((used_ + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash) & mask;
  while (slots_[i].id != 0) i = (i + 1) & mask;
  slots_[i] = Slot{hash, id};
  ++used_;
}

void IdIndex::clear() noexcept {
  if (used_ == 0) return;
  std::fill(slots_.begin(), slots_.end(), Slot{});
  used_ = 0;
}

void IdIndex::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  // Doubling keeps the size a power of two, so the hash masked by size - 1 picks each id's home
  // slot again.
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.id == 0) continue;
    std::size_t i = static_cast<std::size_t>(s.hash) & mask;
    while (slots_[i].id != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace vantrel::arena
