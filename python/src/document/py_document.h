// PDFDocument for Python: a shared core document and the cache that makes
// repeated getobj calls return the identical Python object.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "document/document.h"
#include "model/hash.h"
#include "py/classes.h"
#include "py/ref.h"

namespace vantrel::py {

struct PyPDFDocument {
  std::shared_ptr<const document::PDFDocument> inner;
  // objid -> what getobj returned. Guarded for the lookup and the store
  // only, never while Python code runs.
  mutable std::mutex cache_mutex;
  std::unordered_map<std::uint32_t, Ref, model::SeededIntHash> resolved_cache;

  explicit PyPDFDocument(std::shared_ptr<const document::PDFDocument> doc) : inner(std::move(doc)) {}

  // The cached objects may refer back to this document (pdfminer references
  // carry it), so the cache takes part in garbage collection.
  int traverse(visitproc visit_fn, void* arg) const;
  void clear();

  static ClassSpec class_spec();
};

}  // namespace vantrel::py
