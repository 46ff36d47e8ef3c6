/*
 * Implements the document's font data caches and the reads that go through them.
 * get_or_build_erased looks up the size-bounded cache first, then brings back a reading that was
 * dropped but is still held somewhere through the weak table, and otherwise lets one thread build
 * while the others wait on a condition variable. read_resolved follows a reference to the object
 * at the end of its chain and keys the reading by that object's number and its cross-reference
 * generation. Stream readings go to font_data() and part readings to font_parts(); damaged data (a
 * PdfError) gives null.
 */
#include "document/font_data_cache.h"

#include <algorithm>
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

// Packs the key into four 64-bit words (objid with genno, kind with variant, the over address,
// values) and hashes them as one block of bytes.
std::size_t FontDataKeyHash::operator()(const FontDataKey& k) const noexcept {
  const std::uint64_t v[4] = {std::uint64_t{k.objid} << 32 | k.genno,
                              static_cast<std::uint64_t>(k.kind) << 8 | k.variant,
                              static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k.over)), k.values};
  return static_cast<std::size_t>(model::seeded_hash(v, sizeof v));
}

// The two newest stay whatever their size: fonts alternating between two
// large streams, with nothing else holding either, read each once.
FontDataCache::FontDataCache(std::size_t max_bytes)
    : kept_(limits::kMaxFontDataCacheEntries, max_bytes, 2),
      embedded_cmaps_(std::make_shared<utils::ByteBudget>(limits::kMaxEmbeddedCMapBytes)) {}

FontDataCache::FontDataCache() : FontDataCache(limits::kMaxFontDataCacheBytes) {}

FontDataCache::Value FontDataCache::get_or_build_erased(const FontDataKey& key, Build build, void* context) {
  std::vector<std::optional<Value>> dropped;  // released after unlocking
  {
    std::unique_lock lock(mutex_);
    // Loops because a woken thread must check again: the key may now be kept or held, or its
    // builder threw, and then this thread's insert claims the build.
    for (;;) {
      if (std::optional<Value> kept = kept_.get(key)) return *kept;
      // Dropped for the budget, but a font still holds it: kept again
      // rather than read into a second copy.
      if (auto it = held_.find(key); it != held_.end()) {
        if (Value value = it->second.value.lock()) {
          const std::size_t bytes = it->second.bytes;
          dropped = kept_.insert(key, value, bytes);
          return value;
        }
      }
      if (building_.insert(key).second) break;
      built_.wait(lock);
    }
    // Counts only builds that actually start, not hits or waits.
    ++readings_;
  }
  detail::ErasedFontDataBuilt made;
  // On a throw, the key is released and the waiters are woken, so one of them builds in its place.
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
  {
    std::lock_guard lock(mutex_);
    building_.erase(key);
    // Saturates instead of wrapping: made.bytes of SIZE_MAX - 10 gives SIZE_MAX, not a small
    // weight.
    const std::size_t bytes = made.bytes > SIZE_MAX - kEntryOverhead ? SIZE_MAX : made.bytes + kEntryOverhead;
    // Null readings stay out of held_, since nothing can bring them back, but kept_ still stores
    // them so the stream is not read again.
    if (made.value) {
      // Sweeps when the table reaches the threshold, then resets it to twice the live entries, at
      // least 64: 10 live entries give 64, 100 give 200.
      if (held_.size() >= held_sweep_at_) {
        std::erase_if(held_, [](const auto& kv) { return kv.second.value.expired(); });
        held_sweep_at_ = std::max<std::size_t>(2 * held_.size(), 64);
      }
      held_.insert_or_assign(key, Held{made.value, bytes});
    }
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

std::size_t FontDataCache::readings() const {
  std::lock_guard lock(mutex_);
  return readings_;
}

// When resolve_to_end leaves end at zero, `which` stays zeroed.
SharedObject PDFDocument::resolve_font_data(const model::PDFObject& ref, FontDataStream& which) const {
  std::uint32_t end = 0;
  SharedObject obj = resolve_to_end(ref, end);
  which = FontDataStream{};
  if (end == 0) return obj;
  which.objid = end;
  // The entry a fetch reads: the newest section's that can be read.
  for (const XRef& x : xrefs_) {
    const XRefEntry* e = x.get_pos(which.objid);
    if (!e || (e->in_stream && !e->stream_objid)) continue;
    which.genno = e->genno;
    break;
  }
  return obj;
}

namespace detail {

ErasedFontData read_resolved(const PDFDocument& doc, const model::PDFObject& ref, FontDataKind kind,
                             FontDataVariant variant, bool stream_only, ErasedFontPartRead read, void* context) {
  if (!ref.is_ref()) return nullptr;
  FontDataStream which;
  SharedObject obj;
  try {
    obj = doc.resolve_font_data(ref, which);
  } catch (const PdfError&) {
    return nullptr;
  }
  if (!obj || (stream_only ? !obj->if_stream() : obj->is_null())) return nullptr;
  // Points into this frame, which holds because the cache runs the build before it returns.
  struct Reading {
    const model::PDFObject& part;
    ErasedFontPartRead read;
    void* context;
  } reading{*obj, read, context};
  FontDataCache& cache = stream_only ? doc.font_data() : doc.font_parts();
  return cache.get_or_build_erased(
      FontDataKey{which.objid, which.genno, kind, variant.variant, variant.over, variant.values},
      [](void* ctx) -> ErasedFontDataBuilt {
        const Reading& r = *static_cast<const Reading*>(ctx);
        // A failed reading becomes an empty result that is kept as null, so damaged data is not
        // read again.
        try {
          return r.read(r.part, r.context);
        } catch (const PdfError&) {
          return {};
        }
      },
      &reading);
}

ErasedFontData read_font_data(const PDFDocument& doc, const model::PDFObject& entry, FontDataKind kind,
                              ErasedFontDataRead read, void* context) {
  try {
    // A direct stream has no object number to key it under, so it is read each time and not kept.
    if (const model::PDFStream* s = entry.if_stream()) return read(*s, context).value;
  } catch (const PdfError&) {
    return nullptr;
  }
  struct StreamRead {
    ErasedFontDataRead read;
    void* context;
  } stream_read{read, context};
  return read_resolved(
      doc, entry, kind, FontDataVariant{}, true,
      [](const model::PDFObject& part, void* ctx) {
        const auto& r = *static_cast<const StreamRead*>(ctx);
        // read_resolved passes only streams here when stream_only is set, so if_stream() is
        // non-null.
        return r.read(*part.if_stream(), r.context);
      },
      &stream_read);
}

ErasedFontData read_font_part(const PDFDocument& doc, const model::PDFObject& ref, FontDataKind kind,
                              FontDataVariant variant, ErasedFontPartRead read, void* context) {
  return read_resolved(doc, ref, kind, variant, false, read, context);
}

}  // namespace detail

FontDataCache& PDFDocument::font_data() const { return state_->font_data_cache; }
FontDataCache& PDFDocument::font_parts() const { return state_->font_part_cache; }

}  // namespace vantrel::document
