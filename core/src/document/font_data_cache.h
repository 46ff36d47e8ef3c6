// Font data that many fonts of one document name (a font program, FontFile,
// FontFile2 or FontFile3, or a ToUnicode CMap) read once and shared: what a
// reading makes of the stream (a parsed map, a built-in encoding) is kept
// by the stream's object number and generation and handed, read-only, to
// every font and thread that names the stream again. A thread asking for a
// stream that another thread is reading waits for that reading instead of
// decoding the stream too, so the memory such data take does not grow with
// the number of threads. Kept by estimated size and count
// (limits::kMaxFontDataCacheBytes, kMaxFontDataCacheEntries), least
// recently used first out; the newest stays whatever its size, so fonts
// naming one large stream never read it again each.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "model/objects.h"
#include "utils/bounded_cache.h"

namespace vantrel::document {

class PDFDocument;

// What a reading makes of a stream. One stream may be named in more than
// one role (a file can name a font program as a ToUnicode map), and each
// role's reading is kept apart.
enum class FontDataKind : std::uint8_t {
  ToUnicode,        // a ToUnicode CMap, parsed
  TrueTypeCmap,     // the character map of a TrueType program (FontFile2)
  Type1Encoding,    // the built-in encoding of a Type 1 program (FontFile)
  CompactEncoding,  // the built-in encoding of a compact program (FontFile3)
  TrueTypeEncoding, // the codes of a symbolic TrueType program (FontFile2)
};

struct FontDataKey {
  std::uint32_t objid = 0;
  std::uint32_t genno = 0;
  FontDataKind kind = FontDataKind::ToUnicode;
  friend bool operator==(const FontDataKey&, const FontDataKey&) = default;
};

struct FontDataKeyHash {
  std::size_t operator()(const FontDataKey& k) const noexcept;
};

class FontDataCache {
 public:
  // A reading's result; null when the stream gave nothing usable (that is
  // kept too, so the stream is not read again).
  using Value = std::shared_ptr<const void>;
  struct Built {
    Value value;
    std::size_t bytes = 0;  // estimated size of what `value` holds
  };
  using Build = Built (*)(void* context);

  FontDataCache();

  // The value kept under `key`, else the one build(context) makes, kept
  // and returned. While one thread builds a key, others asking for it wait
  // and then take its value; when the build throws (out of memory), the
  // exception goes to its own caller and a waiting thread builds in its
  // place. A build must not ask this cache for anything itself.
  Value get_or_build(const FontDataKey& key, Build build, void* context);

  std::size_t size() const;
  std::size_t bytes() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable built_;
  utils::BoundedCache<FontDataKey, std::optional<Value>, FontDataKeyHash> kept_;
  std::unordered_set<FontDataKey, FontDataKeyHash> building_;
};

// The reading of one stream: what `read(stream, context)` makes of it.
using FontDataRead = FontDataCache::Built (*)(const model::PDFStream& stream, void* context);

// What `read` makes of the stream that `entry` names (a reference to a
// stream, or a stream). A reference is read once per document and role and
// shared through the document's cache; a direct stream is read each time.
// Null for anything else, or a reference that does not resolve to a stream.
FontDataCache::Value read_font_data(const PDFDocument& doc, const model::PDFObject& entry, FontDataKind kind,
                                    FontDataRead read, void* context);

// The same, typed: `read(const model::PDFStream&)` returns
// std::pair<std::shared_ptr<const T>, std::size_t estimated bytes>.
template <class T, class Read>
std::shared_ptr<const T> shared_font_data(const PDFDocument& doc, const model::PDFObject& entry, FontDataKind kind,
                                          Read&& read) {
  auto thunk = [](const model::PDFStream& stream, void* ctx) -> FontDataCache::Built {
    auto [value, bytes] = (*static_cast<std::remove_reference_t<Read>*>(ctx))(stream);
    return {std::shared_ptr<const void>(std::move(value)), bytes};
  };
  void* context = const_cast<void*>(static_cast<const void*>(&read));
  return std::static_pointer_cast<const T>(read_font_data(doc, entry, kind, thunk, context));
}

}  // namespace vantrel::document
