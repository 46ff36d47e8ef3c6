// Numbers fonts for the callers that ask for identifiers: with caching, a
// font object of the document keeps the identifier it was first given;
// otherwise, and for fonts without an object number, every request gets a
// new one. Not shared between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "model/hash.h"
#include "model/objects.h"

namespace vantrel::interp {

class PDFResourceManager {
 public:
  static PDFResourceManager with_caching(bool caching) { return PDFResourceManager(caching); }

  // The identifier for the font numbered `objid`; the font dictionary plays
  // no part in it.
  std::uint64_t get_font(std::optional<std::uint64_t> objid, const model::Dict& font_dict);

  bool caching_enabled() const noexcept { return caching_; }
  std::size_t cached_count() const noexcept { return cached_fonts_.size(); }

 private:
  explicit PDFResourceManager(bool caching) : caching_(caching) {}

  bool caching_;
  std::unordered_map<std::uint64_t, std::uint64_t, model::SeededIntHash> cached_fonts_;
  std::uint64_t next_font_id_ = 1;
};

}  // namespace vantrel::interp
