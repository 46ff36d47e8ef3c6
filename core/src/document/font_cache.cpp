#include "document/font_cache.h"

#include "document/document.h"
#include "document/document_state.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "font/pdf_font.h"

namespace vantrel::document {

namespace {

// A rough size of a built font: its tables' entries at a typical node size.
std::size_t estimate_font_bytes(const font::PDFCIDFont& f) {
  constexpr std::size_t kPerEntry = 64;
  std::size_t n = f.widths().size() + f.disps.size();
  if (f.cid2unicode) n += f.cid2unicode->size();
  if (f.unicode_map) {
    // A shared map is counted in every font that holds it: the fonts kept
    // here keep it alive whatever the font data cache has let go.
    const font::UnicodeMap* m = std::get_if<font::UnicodeMap>(&f.unicode_map->value);
    if (const auto* shared = std::get_if<font::SharedUnicodeMap>(&f.unicode_map->value)) m = shared->map.get();
    if (m) n += m->cid2unichr.size() + m->ranges.size();
  }
  // A map of the font's own, or read from an embedded CMap (shared, and
  // counted like a shared ToUnicode map); a predefined one lives as long as
  // the process, whatever fonts are kept.
  std::size_t bytes = 0;
  if (const auto* cmap = std::get_if<font::CMap>(&f.cmap.value))
    n += cmap->code1_to_cid.size() + cmap->code2_to_cid.size() + cmap->code_to_cid.size() + cmap->ranges.size();
  if (const auto* shared = std::get_if<font::SharedCodeRangeCMap>(&f.cmap.value)) bytes = shared->map->bytes();
  return 1024 + n * kPerEntry + bytes;
}

}  // namespace

BuiltFontCache::Font BuiltFontCache::find(std::uint32_t objid, std::string_view resource_name) const {
  std::lock_guard lock(mutex_);
  auto it = map_.find(objid);
  if (it == map_.end()) return nullptr;
  if (it->second.own_name) return it->second.own_name;
  for (const auto& [name, font] : it->second.by_resource_name)
    if (name == resource_name) return font;
  return nullptr;
}

void BuiltFontCache::store(std::uint32_t objid, std::string_view resource_name, bool name_is_fallback, Font font) {
  if (!font) return;
  const std::size_t weight = estimate_font_bytes(*font);
  std::lock_guard lock(mutex_);
  if (count_ >= limits::kMaxCachedFonts || weight > limits::kMaxCachedFontBytes - bytes_) return;
  Entry& e = map_[objid];
  if (name_is_fallback) {
    // A few names per font: lookups scan them.
    constexpr std::size_t kNamesPerFont = 16;
    if (e.by_resource_name.size() >= kNamesPerFont) return;
    for (const auto& kept : e.by_resource_name)
      if (kept.first == resource_name) return;
    e.by_resource_name.emplace_back(std::string(resource_name), std::move(font));
  } else {
    if (e.own_name) return;  // another thread built it first
    e.own_name = std::move(font);
  }
  ++count_;
  bytes_ += weight;
}

std::size_t BuiltFontCache::size() const {
  std::lock_guard lock(mutex_);
  return count_;
}

BuiltFontCache& PDFDocument::built_fonts() const { return state_->built_font_cache; }

}  // namespace vantrel::document
