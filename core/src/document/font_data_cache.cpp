#include "document/font_data_cache.h"

#include <vector>

#include "document/document.h"
#include "document/document_state.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "model/hash.h"

namespace vantrel::document {

namespace {
// What an entry costs besides its value: the key, the list node and the slot.
constexpr std::size_t kEntryOverhead = 128;
}  // namespace

std::size_t FontDataKeyHash::operator()(const FontDataKey& k) const noexcept {
  const std::uint64_t v[2] = {std::uint64_t{k.objid} << 32 | k.genno, static_cast<std::uint64_t>(k.kind)};
  return static_cast<std::size_t>(model::seeded_hash(v, sizeof v));
}

FontDataCache::FontDataCache() : kept_(limits::kMaxFontDataCacheEntries, limits::kMaxFontDataCacheBytes) {}

FontDataCache::Value FontDataCache::get_or_build(const FontDataKey& key, Build build, void* context) {
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (std::optional<Value> kept = kept_.get(key)) return *kept;
      if (building_.insert(key).second) break;
      built_.wait(lock);
    }
  }
  Built made;
  try {
    made = build(context);
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      building_.erase(key);
    }
    built_.notify_all();
    throw;
  }
  std::vector<std::optional<Value>> dropped;
  {
    std::lock_guard lock(mutex_);
    building_.erase(key);
    const std::size_t bytes = made.bytes > SIZE_MAX - kEntryOverhead ? SIZE_MAX : made.bytes + kEntryOverhead;
    dropped = kept_.insert(key, made.value, bytes);
  }
  built_.notify_all();
  return std::move(made.value);
}

std::size_t FontDataCache::size() const {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

std::size_t FontDataCache::bytes() const {
  std::lock_guard lock(mutex_);
  return kept_.bytes();
}

FontDataCache::Value read_font_data(const PDFDocument& doc, const model::PDFObject& entry, FontDataKind kind,
                                    FontDataRead read, void* context) {
  try {
    if (const model::PDFStream* s = entry.if_stream()) return read(*s, context).value;
  } catch (const PdfError&) {
    return nullptr;
  }
  const model::PDFObjRef* ref = entry.if_ref();
  if (ref == nullptr) return nullptr;
  struct Reading {
    const PDFDocument& doc;
    const model::PDFObject& entry;
    FontDataRead read;
    void* context;
  } reading{doc, entry, read, context};
  return doc.font_data().get_or_build(
      FontDataKey{ref->objid, ref->genno, kind},
      [](void* ctx) -> FontDataCache::Built {
        const Reading& r = *static_cast<const Reading*>(ctx);
        try {
          const SharedObject obj = r.doc.resolve_shared(r.entry);
          const model::PDFStream* s = obj ? obj->if_stream() : nullptr;
          if (s == nullptr) return {};
          return r.read(*s, r.context);
        } catch (const PdfError&) {
          return {};
        }
      },
      &reading);
}

FontDataCache& PDFDocument::font_data() const { return state_->font_data_cache; }

}  // namespace vantrel::document
