// The per-thread guard against re-entrant fetches. Each thread keeps the
// objects it is fetching right now, as (document, object number) pairs, no
// lock; fetching the same object of the same document again before the
// first fetch returned is a reference cycle, while the same number in
// another document is another object. The nesting of fetches on one thread
// is capped across documents, so that a chain of distinct objects cannot
// exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel::document {

class PDFDocument;

class ThreadLocalGuard {
 public:
  // Adds object `objid` of `doc` to this thread's set. Throws PdfError
  // SyntaxError "circular reference detected for obj {}" when it is already
  // there, and a SyntaxError when the thread already nests
  // limits::kMaxFetchDepth fetches.
  ThreadLocalGuard(const PDFDocument* doc, std::uint32_t objid);
  ~ThreadLocalGuard();
  ThreadLocalGuard(const ThreadLocalGuard&) = delete;
  ThreadLocalGuard& operator=(const ThreadLocalGuard&) = delete;

  std::uint32_t objid() const noexcept { return objid_; }

  // Fetches this thread is running now.
  static std::size_t depth() noexcept;
  static bool resolving(const PDFDocument* doc, std::uint32_t objid) noexcept;

 private:
  const PDFDocument* doc_;
  std::uint32_t objid_;
};

}  // namespace vantrel::document
