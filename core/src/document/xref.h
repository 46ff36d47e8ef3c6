// Cross-reference data: where each object of one section is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "model/hash.h"
#include "model/objects.h"

namespace vantrel::document {

struct XRefEntry {
  // Byte offset of the object's header; for an object inside an object
  // stream, its index within that stream.
  std::size_t offset = 0;
  // 0 for objects in object streams.
  std::uint32_t genno = 0;
  bool in_stream = false;
  // Present exactly when in_stream is set.
  std::optional<std::uint32_t> stream_objid;

  friend bool operator==(const XRefEntry&, const XRefEntry&) = default;
};

// One cross-reference section: a classic table, a cross-reference stream, or
// the section rebuilt by scanning the file for object headers.
struct XRef {
  using Map = std::unordered_map<std::uint32_t, XRefEntry, model::SeededIntHash>;

  // Entries in use; free entries are not stored.
  Map offsets;
  // Empty when the section has no readable trailer.
  model::Dict trailer;
  bool is_fallback = false;
  // One past the highest object number the section's subsections or ranges
  // cover, free entries included: a chain whose sections all stop short of
  // its /Size has lost entries.
  std::uint64_t listed_end = 0;

  const XRefEntry* get_pos(std::uint32_t objid) const {
    auto it = offsets.find(objid);
    return it == offsets.end() ? nullptr : &it->second;
  }
};

}  // namespace vantrel::document
