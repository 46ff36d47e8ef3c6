// What a document remembers of lookups that a file can make it repeat
// without end: where a chain of reference-only objects ends, and which
// objects no fetch can find. An array of thousands of references to the
// head of a long chain, or to an object that every cross-reference section
// lists at a blank place, would otherwise cost the whole chain or every
// section for each element. The file never changes, so both answers hold
// for the document's life; only answers that do not depend on what else the
// thread is fetching are kept. Shared by the threads reading the document,
// under its own lock; each table holds at most limits::kMaxRememberedLookups
// entries, past which lookups are no longer remembered (each is then as
// costly as it was, no more).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "error/input_limits.h"
#include "utils/flat_int_map.h"

namespace vantrel::document {

class LookupMemo {
 public:
  // Where a chain of reference-only objects leads from one of its links:
  // to the object `objid` (a non-reference, or one that did not fetch), or,
  // when `cycle`, back to the link `objid`, the first met again.
  struct ChainEnd {
    std::uint32_t objid = 0;
    bool cycle = false;
  };

  // Why a fetch failed: no object of the number anywhere, or one that is
  // there but does not parse.
  enum class FetchFailure : std::uint8_t { Absent, Unparsed };
  std::optional<FetchFailure> fetch_failed(std::uint32_t objid) const;
  // Does nothing until remember_failed_fetches(): while a document opens,
  // the object scan may still join the sections and find what they miss.
  void remember_failed_fetch(std::uint32_t objid, FetchFailure failure = FetchFailure::Absent);
  void remember_failed_fetches() noexcept { failures_final_.store(true, std::memory_order_release); }

  std::optional<ChainEnd> chain_end(std::uint32_t objid) const;
  // Records `end` for every link but the end itself.
  void remember_chain(std::span<const std::uint32_t> links, ChainEnd end);
  // A chain that runs through `tail` into a cycle of `cycle` links: a walk
  // from a link of the tail meets the cycle's first link again, a walk from
  // a link of the cycle meets itself again.
  void remember_cycle(std::span<const std::uint32_t> tail, std::span<const std::uint32_t> cycle);

  std::size_t failed_fetches() const;
  std::size_t chain_links() const;

 private:
  mutable std::mutex mutex_;
  // Whether the tables hold anything: the usual document asks without locking.
  std::atomic<bool> any_failed_{false};
  std::atomic<bool> any_chain_{false};
  std::atomic<bool> failures_final_{false};
  utils::FlatIntMap<FetchFailure> failed_;
  utils::FlatIntMap<ChainEnd> ends_;

  void put(std::uint32_t link, ChainEnd end);
};

}  // namespace vantrel::document
