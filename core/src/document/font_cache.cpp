#include "document/font_cache.h"

#include "document/document.h"
#include "font/simple_encoding.h"

namespace vantrel::document {

SharedEncodingMap FontEncodingCache::get_or_build(std::uint32_t objid, const model::PDFObject& encoding) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = map_.find(objid); it != map_.end()) return it->second;
  }
  auto built = font::build_font_encoding(encoding);
  if (!built) return nullptr;
  auto shared = std::make_shared<const font::EncodingMap>(std::move(*built));
  std::lock_guard lock(mutex_);
  map_.insert_or_assign(objid, shared);
  return shared;
}

std::size_t FontEncodingCache::size() const {
  std::lock_guard lock(mutex_);
  return map_.size();
}

SharedEncodingMap PDFDocument::get_or_build_font_encoding(std::uint32_t objid,
                                                          const model::PDFObject& encoding) const {
  return font_encoding_cache_.get_or_build(objid, encoding);
}

}  // namespace vantrel::document
