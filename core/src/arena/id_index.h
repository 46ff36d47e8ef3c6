// An open-addressing index from hashes to small non-zero ids, for the
// arena's interners. The caller keeps the keys and says which id matches;
// clear() keeps the table's memory for the next page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel::arena {

class IdIndex {
 public:
  // The id stored under `hash` for which eq(id) holds, or 0.
  template <class Eq>
  std::uint32_t find(std::uint64_t hash, Eq&& eq) const {
    if (slots_.empty()) return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.id == 0) return 0;
      if (s.hash == hash && eq(s.id)) return s.id;
    }
  }
  // Adds an id (non-zero) that find() does not hold yet.
  void insert(std::uint64_t hash, std::uint32_t id);
  void clear() noexcept;
  std::size_t size() const noexcept { return used_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t id = 0;
  };
  void grow();
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace vantrel::arena
