#include "document/fetch_guard.h"

#include <fmt/format.h>

#include "error/error.h"
#include "error/input_limits.h"

namespace vantrel::document {

namespace {

// The objects under fetch on this thread, innermost last. The depth cap keeps
// it small, so a linear search beats a hash set. Documents and numbers sit
// in two arrays, without a pair's padding: the library's whole thread-local
// block is made for every thread that calls in (see
// api::claim_thread_storage), so it is kept small.
struct Resolving {
  const PDFDocument* docs[limits::kMaxFetchDepth];
  std::uint32_t objids[limits::kMaxFetchDepth];
  std::size_t n = 0;
  bool is(std::size_t i, const PDFDocument* d, std::uint32_t id) const noexcept {
    return objids[i] == id && docs[i] == d;
  }
};

thread_local Resolving RESOLVING;

}  // namespace

ThreadLocalGuard::ThreadLocalGuard(const PDFDocument* doc, std::uint32_t objid) : doc_(doc), objid_(objid) {
  Resolving& r = RESOLVING;
  for (std::size_t i = 0; i < r.n; ++i)
    if (r.is(i, doc, objid)) throw PdfError::syntax(fmt::format("circular reference detected for obj {}", objid));
  if (r.n == limits::kMaxFetchDepth)
    throw PdfError::syntax(fmt::format("nested object fetches exceed {} levels at obj {}", limits::kMaxFetchDepth, objid));
  r.docs[r.n] = doc;
  r.objids[r.n] = objid;
  ++r.n;
}

ThreadLocalGuard::~ThreadLocalGuard() {
  // Guards nest strictly, so this number is the innermost one.
  Resolving& r = RESOLVING;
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

std::size_t ThreadLocalGuard::depth() noexcept { return RESOLVING.n; }

bool ThreadLocalGuard::resolving(const PDFDocument* doc, std::uint32_t objid) noexcept {
  const Resolving& r = RESOLVING;
  for (std::size_t i = 0; i < r.n; ++i)
    if (r.is(i, doc, objid)) return true;
  return false;
}

}  // namespace vantrel::document
