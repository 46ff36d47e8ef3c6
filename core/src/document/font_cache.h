// The per-document cache of whole fonts, keyed by the object number of the
// font dictionary, so that a font used on many pages is built once. (What
// many fonts share, a stream or a part of a dictionary, is kept by the
// document's font data caches: font_data() and font_parts().)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/handles.h"
#include "model/hash.h"
#include "model/objects.h"

namespace vantrel::font {
class PDFCIDFont;
}

namespace vantrel::document {

// Fonts built from indirect font dictionaries. A document never changes, so
// the font built from object N is the same whenever it is built, except for
// its name when the dictionary gives none (the resource name stands in):
// such a font is kept per resource name. Fonts are immutable and shared.
// Bounded by kMaxCachedFonts entries and kMaxCachedFontBytes of estimated
// size; past either, fonts are built as before but no longer kept.
class BuiltFontCache {
 public:
  using Font = std::shared_ptr<const font::PDFCIDFont>;

  // The font kept for `objid`: the one whose name is its own, else the one
  // built under `resource_name`; null when neither is kept.
  Font find(std::uint32_t objid, std::string_view resource_name) const;
  // Keeps `font`, built from object `objid` under `resource_name`.
  // `name_is_fallback` tells that its name is the resource name.
  void store(std::uint32_t objid, std::string_view resource_name, bool name_is_fallback, Font font);

  std::size_t size() const;

 private:
  struct Entry {
    Font own_name;                                   // name from the dictionary
    std::vector<std::pair<std::string, Font>> by_resource_name;  // name from the resource
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::uint32_t, Entry, model::SeededIntHash> map_;
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace vantrel::document
