#include "document/fetch_guard.h"

#include <fmt/format.h>

#include "error/error.h"
#include "error/input_limits.h"
#include "utils/thread_scratch.h"

namespace vantrel::document {

namespace {

// The objects under fetch on this thread, innermost last. The depth cap keeps
// it small, so a linear search beats a hash set. It lives under a thread
// key, not in a thread_local: a thread_local would give the module a block
// of its own, which the loader makes on a thread's first use and ends the
// process when it finds no memory, and which the thread-storage claim
// (api::claim_thread_storage, for the C++ runtime's block only) does not
// make. Made on a thread's first fetch (an allocation that fails as a
// bad_alloc), freed when the thread ends.
struct Resolving {
  const PDFDocument* docs[limits::kMaxFetchDepth];
  std::uint32_t objids[limits::kMaxFetchDepth];
  std::size_t n = 0;
  bool is(std::size_t i, const PDFDocument* d, std::uint32_t id) const noexcept {
    return objids[i] == id && docs[i] == d;
  }
};

utils::ThreadScratch<Resolving>& resolving_scratch() noexcept {
  static utils::ThreadScratch<Resolving> scratch;
  return scratch;
}

}  // namespace

ThreadLocalGuard::ThreadLocalGuard(const PDFDocument* doc, std::uint32_t objid) : doc_(doc), objid_(objid) {
  Resolving& r = resolving_scratch().get();
  for (std::size_t i = 0; i < r.n; ++i)
    if (r.is(i, doc, objid)) throw PdfError::syntax(fmt::format("circular reference detected for obj {}", objid));
  if (r.n == limits::kMaxFetchDepth)
    throw PdfError::syntax(fmt::format("nested object fetches exceed {} levels at obj {}", limits::kMaxFetchDepth, objid));
  r.docs[r.n] = doc;
  r.objids[r.n] = objid;
  ++r.n;
}

ThreadLocalGuard::~ThreadLocalGuard() {
  // Guards nest strictly, so this number is the innermost one; the
  // constructor made the thread's set.
  Resolving& r = *resolving_scratch().find();
  for (std::size_t i = r.n; i-- > 0;) {
    if (r.is(i, doc_, objid_)) {
      for (std::size_t j = i + 1; j < r.n; ++j) {
        r.docs[j - 1] = r.docs[j];
        r.objids[j - 1] = r.objids[j];
      }
      --r.n;
      return;
    }
  }
}

std::size_t ThreadLocalGuard::depth() noexcept {
  const Resolving* r = resolving_scratch().find();
  return r == nullptr ? 0 : r->n;
}

bool ThreadLocalGuard::resolving(const PDFDocument* doc, std::uint32_t objid) noexcept {
  const Resolving* found = resolving_scratch().find();
  if (found == nullptr) return false;
  const Resolving& r = *found;
  for (std::size_t i = 0; i < r.n; ++i)
    if (r.is(i, doc, objid)) return true;
  return false;
}

}  // namespace vantrel::document
