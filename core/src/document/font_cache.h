// The per-document cache of simple-font code maps, keyed by the object number
// of a font's indirect /Encoding, so that every font on every page sharing an
// encoding object reuses one built map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "font/encoding_db.h"
#include "model/hash.h"
#include "model/objects.h"

namespace vantrel::document {

using SharedEncodingMap = std::shared_ptr<const font::EncodingMap>;

class FontEncodingCache {
 public:
  // The map stored under `objid`, or else the one built from `encoding` (a
  // name or an encoding dictionary; any other kind gives null and caches
  // nothing). The lock is held only for the lookup and the store, never while
  // a map is built: two threads missing together both build, the later store
  // wins, and both get equal maps.
  SharedEncodingMap get_or_build(std::uint32_t objid, const model::PDFObject& encoding);

  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uint32_t, SharedEncodingMap, model::SeededIntHash> map_;
};

}  // namespace vantrel::document
