/*
 * Gives each font request an identifier from a counter starting at 1, reusing the first one given
 * to an object number when caching is on.
 */
#include "interp/resource_manager.h"

namespace vantrel::interp {

std::uint64_t PDFResourceManager::get_font(std::optional<std::uint64_t> objid, const model::Dict& /*font_dict*/) {
  // Without an object number nothing is looked up or stored, so each such request gets a fresh
  // identifier.
  const bool remember = caching_ && objid.has_value();
  if (remember) {
    auto it = cached_fonts_.find(*objid);
    if (it != cached_fonts_.end()) return it->second;
  }
  std::uint64_t id = next_font_id_++;
  if (remember) cached_fonts_.emplace(*objid, id);
  return id;
}

}  // namespace vantrel::interp
