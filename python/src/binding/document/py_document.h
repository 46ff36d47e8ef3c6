// PDFDocument for Python: a shared core document and the cache that makes
// repeated getobj calls return the identical Python object.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "document/document.h"
#include "error/input_limits.h"
#include "model/hash.h"
#include "binding/py/classes.h"
#include "binding/py/ref.h"
#include "utils/bounded_cache.h"

namespace vantrel::py {

struct PyPDFDocument {
  std::shared_ptr<const document::PDFDocument> inner;
  // objid -> what getobj returned. Guarded for the lookup and the store
  // only, never while Python code runs.
  mutable std::mutex cache_mutex;
  std::unordered_map<std::uint32_t, Ref, model::SeededIntHash> resolved_cache;
  // Decoded stream data (bytes objects) by what they decode, so that every
  // handle of one stream, and every number naming it, shares one decoding:
  // a file naming one large stream under thousands of numbers otherwise
  // inflates it once per get_data call. Bounded like the core object cache;
  // guarded like the cache above (its own lock).
  mutable std::mutex decoded_mutex;
  utils::BoundedCache<document::PDFDocument::StreamKey, Ref, document::PDFDocument::StreamKeyHash> decoded_cache{
      kDecodedEntries, limits::kMaxObjectCacheBytes};
  static constexpr std::size_t kDecodedEntries = 4096;

  explicit PyPDFDocument(std::shared_ptr<const document::PDFDocument> doc) : inner(std::move(doc)) {}

  // The cached objects may refer back to this document (pdfminer references
  // carry it), so the cache takes part in garbage collection.
  int traverse(visitproc visit_fn, void* arg) const;
  void clear();

  static ClassSpec class_spec();
};

}  // namespace vantrel::py
