#include "document/fetch_guard.h"

#include <fmt/format.h>

#include "error/error.h"
#include "error/input_limits.h"

namespace vantrel::document {

namespace {

struct Fetch {
  const PDFDocument* doc;
  std::uint32_t objid;
  bool is(const PDFDocument* d, std::uint32_t id) const noexcept { return objid == id && doc == d; }
};

// The objects under fetch on this thread, innermost last. The depth cap keeps
// it small, so a linear search beats a hash set.
struct Resolving {
  Fetch ids[limits::kMaxFetchDepth];
  std::size_t n = 0;
};

thread_local Resolving RESOLVING;

}  // namespace

ThreadLocalGuard::ThreadLocalGuard(const PDFDocument* doc, std::uint32_t objid) : doc_(doc), objid_(objid) {
  Resolving& r = RESOLVING;
  for (std::size_t i = 0; i < r.n; ++i)
    if (r.ids[i].is(doc, objid)) throw PdfError::syntax(fmt::format("circular reference detected for obj {}", objid));
  if (r.n == limits::kMaxFetchDepth)
    throw PdfError::syntax(fmt::format("nested object fetches exceed {} levels at obj {}", limits::kMaxFetchDepth, objid));
  r.ids[r.n++] = Fetch{doc, objid};
}

ThreadLocalGuard::~ThreadLocalGuard() {
  // Guards nest strictly, so this number is the innermost one.
  Resolving& r = RESOLVING;
  for (std::size_t i = r.n; i-- > 0;) {
    if (r.ids[i].is(doc_, objid_)) {
      for (std::size_t j = i + 1; j < r.n; ++j) r.ids[j - 1] = r.ids[j];
      --r.n;
      return;
    }
  }
}

std::size_t ThreadLocalGuard::depth() noexcept { return RESOLVING.n; }

bool ThreadLocalGuard::resolving(const PDFDocument* doc, std::uint32_t objid) noexcept {
  const Resolving& r = RESOLVING;
  for (std::size_t i = 0; i < r.n; ++i)
    if (r.ids[i].is(doc, objid)) return true;
  return false;
}

}  // namespace vantrel::document
