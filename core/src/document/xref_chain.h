// The sections of one /Prev chain, read newest first into memory that
// follows what they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/xref.h"

namespace vantrel::document {

// Reads the entries of a chain's sections, newest first, as the readers of
// tables and cross-reference streams find them. A section's entry that a
// newer section gives the same is not stored: the section only records that
// it lists the number, a run of such numbers costing one element. An entry
// that differs is stored, for a fetch that the newer one fails. Stored
// entries and runs count against one budget for the whole chain; past it
// every further entry is dropped and spent() says the chain was cut there.
//
// The numbers already known are held as runs of consecutive numbers whose
// entries lie side by side in one section, in a few levels of sorted runs,
// and found with one cursor per level: the rows of a range, which come in
// ascending numbers, cost a step each however many sections came before.
class XRefChain {
 public:
  explicit XRefChain(std::uint64_t budget) : budget_(budget) {}

  // The offsets of the sections read next are moved by `shift` where they
  // stay within `file_len` (a file with bytes before its header).
  void move_offsets(std::size_t shift, std::size_t file_len) noexcept {
    shift_ = shift;
    file_len_ = file_len;
  }
  // Starts reading a section into `x`, which may hold up to `rows` entries
  // (reserved once, on the first entry stored, no more than the budget left).
  void begin(XRef& x, std::uint64_t rows);
  // An in-use entry of the section begun. False when the budget is spent:
  // the entry is dropped, and so is every later one.
  bool add(std::uint32_t objid, const XRefEntry& e);
  // The same entry for the `count` numbers from `first` on (no number past
  // 32 bits): a run of alike rows costs a step where a newer section gives
  // its numbers alike too.
  bool add_alike(std::uint32_t first, std::uint64_t count, const XRefEntry& e);
  // The section begun, sealed and in its final place (its entries never
  // move again): its numbers become known to the older sections.
  void accept(const XRef& x);
  // Whether an entry of the sections read was dropped for the budget.
  bool spent() const noexcept { return spent_; }

 private:
  // Numbers first .. first + count - 1, whose newest entries are those of
  // `items`, in order; all the same when `uniform`.
  struct Run {
    std::uint32_t first;
    std::uint32_t count;
    const XRefMap::value_type* items;
    bool uniform;
    std::uint64_t end() const noexcept { return std::uint64_t{first} + count; }
  };
  struct Level {
    std::vector<Run> runs;  // by number; disjoint from the other levels
    std::size_t cursor = 0;
  };

  // The newest entry of `objid` among the sections accepted, if any, and
  // the run that gives it.
  const XRefEntry* newest(std::uint32_t objid, const Run** found = nullptr);
  XRefEntry moved(const XRefEntry& entry) const noexcept;
  bool add_one(std::uint32_t objid, const XRefEntry& e);
  // An entry that no newer section gives alike, stored.
  bool store(std::uint32_t objid, const XRefEntry& e);
  // The numbers first .. first + count - 1 listed by the section begun as a
  // newer one gives them.
  bool repeat(std::uint32_t first, std::uint64_t count);
  bool take() noexcept;

  std::uint64_t budget_;
  std::uint64_t used_ = 0;     // by the sections accepted
  std::uint64_t pending_ = 0;  // by the section begun
  bool spent_ = false;
  std::size_t shift_ = 0;
  std::size_t file_len_ = 0;
  XRef* section_ = nullptr;
  std::uint64_t rows_ = 0;
  // Levels of sizes falling geometrically: a few, however many sections.
  std::vector<Level> levels_;
};

}  // namespace vantrel::document
