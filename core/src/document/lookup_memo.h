// What a document remembers of lookups that a file can make it repeat
// without end: where a chain of reference-only objects ends, which objects
// no fetch can find (and why), and the long runs its object headers hold.
// An array of thousands of references to the head of a long chain, or to an
// object that every cross-reference section lists at a blank place, would
// otherwise cost the whole chain or every section for each element, and
// thousands of entries pointing into one long run of zeros the run each.
// The file never changes, so the answers hold for the document's life;
// only answers that do not depend on what else the thread is fetching are
// kept. Shared by the threads reading the document, under its own lock;
// the tables of failures and chains hold at most
// limits::kMaxRememberedLookups entries each, past which lookups are no
// longer remembered (each is then as costly as it was, no more); the runs,
// at most one per HeaderRuns::kRememberedRun bytes of the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "document/object_header.h"
#include "error/input_limits.h"
#include "model/hash.h"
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
  struct Failed {
    FetchFailure failure = FetchFailure::Absent;
    // The first fetch's reason, given again by every later one: what did
    // not parse, or why an object stream did not give the object.
    std::string why;
  };
  std::optional<Failed> fetch_failed(std::uint32_t objid) const;
  // Does nothing until remember_failed_fetches(): while a document opens,
  // the object scan may still join the sections and find what they miss.
  void remember_failed_fetch(std::uint32_t objid, FetchFailure failure = FetchFailure::Absent,
                             std::string_view why = {});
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

  // The header at `pos` of the document's data `d`, read as
  // read_object_header reads it, each long run in it read once for all
  // the reads that meet it.
  ObjectHeaderRead read_header(std::string_view d, std::size_t pos) noexcept {
    return read_object_header(d, pos, &header_runs_);
  }
  const HeaderRuns& header_runs() const noexcept { return header_runs_; }

 private:
  mutable std::mutex mutex_;
  // Whether the tables hold anything: the usual document asks without locking.
  std::atomic<bool> any_failed_{false};
  std::atomic<bool> any_chain_{false};
  std::atomic<bool> failures_final_{false};
  utils::FlatIntMap<FetchFailure> failed_;
  // The reasons of those failures that gave one (most give none).
  std::unordered_map<std::uint32_t, std::string, model::SeededIntHash> why_;
  utils::FlatIntMap<ChainEnd> ends_;

  HeaderRuns header_runs_;  // its own lock

  void put(std::uint32_t link, ChainEnd end);
};

}  // namespace vantrel::document
