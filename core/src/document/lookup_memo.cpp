/*
 * Remembers failed fetches and the ends of reference chains in two tables under one mutex. Each
 * table has an atomic flag, stored with release after a write and loaded with acquire before a
 * read, so lookups on a document whose tables are empty skip the lock. Failures are recorded only
 * once remember_failed_fetches has been called; chain and cycle writes go through put, which holds
 * the size cap.
 */
#include "document/lookup_memo.h"

namespace vantrel::document {

std::optional<LookupMemo::Failed> LookupMemo::fetch_failed(std::uint32_t objid) const {
  if (!any_failed_.load(std::memory_order_acquire)) return std::nullopt;
  std::lock_guard lock(mutex_);
  const FetchFailure* failure = failed_.find(objid);
  if (failure == nullptr) return std::nullopt;
  Failed out{*failure, {}};
  if (auto it = why_.find(objid); it != why_.end()) out.why = it->second;
  return out;
}

void LookupMemo::remember_failed_fetch(std::uint32_t objid, FetchFailure failure, std::string_view why) {
  if (!failures_final_.load(std::memory_order_acquire)) return;
  std::lock_guard lock(mutex_);
  // At the cap a new failure is dropped; the ones already held stay and are still found.
  if (failed_.size() >= limits::kMaxRememberedLookups) return;
  bool added = false;
  FetchFailure& kept = failed_.slot(objid, added);
  // A failure remembered is the first: threads failing at once agree.
  if (!added) return;
  kept = failure;
  if (!why.empty()) why_.emplace(objid, std::string(why));
  any_failed_.store(true, std::memory_order_release);
}

std::optional<LookupMemo::ChainEnd> LookupMemo::chain_end(std::uint32_t objid) const {
  if (!any_chain_.load(std::memory_order_acquire)) return std::nullopt;
  std::lock_guard lock(mutex_);
  const ChainEnd* end = ends_.find(objid);
  if (end == nullptr) return std::nullopt;
  return *end;
}

void LookupMemo::put(std::uint32_t link, ChainEnd end) {
  // The caller holds mutex_. At the cap nothing is written, not even a new end for a link already
  // held.
  if (ends_.size() < limits::kMaxRememberedLookups) ends_.insert_or_assign(link, end);
}

void LookupMemo::remember_chain(std::span<const std::uint32_t> links, ChainEnd end) {
  std::lock_guard lock(mutex_);
  for (std::uint32_t link : links)
    if (link != end.objid) put(link, end);
  any_chain_.store(!ends_.empty(), std::memory_order_release);
}

void LookupMemo::remember_cycle(std::span<const std::uint32_t> tail, std::span<const std::uint32_t> cycle) {
  if (cycle.empty()) return;
  std::lock_guard lock(mutex_);
  // With tail {5, 6} and cycle {7, 8}: 5 and 6 map to {7, cycle}, 7 maps to {7, cycle} and 8 maps
  // to {8, cycle}.
  for (std::uint32_t link : tail) put(link, ChainEnd{cycle.front(), true});
  for (std::uint32_t link : cycle) put(link, ChainEnd{link, true});
  any_chain_.store(!ends_.empty(), std::memory_order_release);
}

std::size_t LookupMemo::failed_fetches() const {
  std::lock_guard lock(mutex_);
  return failed_.size();
}

std::size_t LookupMemo::chain_links() const {
  std::lock_guard lock(mutex_);
  return ends_.size();
}

}  // namespace vantrel::document
