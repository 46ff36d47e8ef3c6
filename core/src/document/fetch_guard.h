// The per-thread guard against re-entrant fetches. Each thread keeps the
// object numbers it is fetching right now (shared by all documents used on
// that thread, no lock); fetching a number again before the first fetch
// returned is a reference cycle. The nesting of fetches on one thread is
// capped, so that a chain of distinct objects cannot exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel::document {

class ThreadLocalGuard {
 public:
  // Adds `objid` to this thread's set. Throws PdfError SyntaxError
  // "circular reference detected for obj {}" when it is already there, and
  // a SyntaxError when the thread already nests limits::kMaxFetchDepth fetches.
  explicit ThreadLocalGuard(std::uint32_t objid);
  ~ThreadLocalGuard();
  ThreadLocalGuard(const ThreadLocalGuard&) = delete;
  ThreadLocalGuard& operator=(const ThreadLocalGuard&) = delete;

  std::uint32_t objid() const noexcept { return objid_; }

  // Fetches this thread is running now.
  static std::size_t depth() noexcept;
  static bool resolving(std::uint32_t objid) noexcept;

 private:
  std::uint32_t objid_;
};

}  // namespace vantrel::document
