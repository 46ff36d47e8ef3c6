// Font data that many fonts of one document name (a font program, FontFile,
// FontFile2 or FontFile3, a ToUnicode CMap, or an embedded CMap, and the
// parts of font dictionaries named by reference: an encoding dictionary, a
// Differences array, a descendant font's /W, a simple font's /Widths) read
// once and shared, streams and parts each by a cache of its own: what a
// reading makes of the object (a parsed map, a built-in encoding, widths)
// is kept by the object it read and handed, read-only, to every font and
// thread that names the object again. The stream is the object a reference reads, not
// the reference as written: `5 7 R` reads object 5 whatever its generation,
// and an object whose whole body is a reference reads the object it names,
// so every name of one stream finds one reading. A thread asking for a
// stream that another thread is reading waits for that reading instead of
// decoding the stream too, so the memory such data take does not grow with
// the number of threads. Kept by estimated size and count
// (limits::kMaxFontDataCacheBytes, kMaxFontDataCacheEntries), least
// recently used first out; the two newest stay whatever their size, so
// fonts naming one large stream, or alternating between two, never read
// them again each. A reading dropped for
// the budget while some font still holds it is found again through a weak
// table, so memory never holds two readings of one stream.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "font/cid_widths.h"
#include "font/encoding_db.h"
#include "model/objects.h"
#include "utils/bounded_cache.h"
#include "utils/byte_budget.h"

namespace vantrel::font {
class CodeRangeCMap;
class UnicodeMap;
}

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
  EmbeddedCMap,     // a composite font's /Encoding stream with the CMaps it uses
  // Parts of font dictionaries, which are no streams:
  EncodingDictionary,  // a simple font's encoding dictionary
  Differences,         // a Differences array of an encoding dictionary
  CidWidths,           // a composite font's /W, or the object holding it
  SimpleWidths,        // a simple font's /Widths
};

// The type each kind's reading is: a map to text (font::UnicodeMap), an
// encoding (font::EncodingMap), codes to CIDs (font::CodeRangeCMap) or
// widths by code (font::FontWidthMap). Every kind is named, so a new one
// cannot fall to a type unseen.
enum class FontDataReading : std::uint8_t { UnicodeMap, Encoding, CodeMap, Widths };

constexpr FontDataReading reading_of(FontDataKind kind) noexcept {
  switch (kind) {
    case FontDataKind::ToUnicode:
    case FontDataKind::TrueTypeCmap:
      return FontDataReading::UnicodeMap;
    case FontDataKind::Type1Encoding:
    case FontDataKind::CompactEncoding:
    case FontDataKind::TrueTypeEncoding:
    case FontDataKind::EncodingDictionary:
    case FontDataKind::Differences:
      return FontDataReading::Encoding;
    case FontDataKind::EmbeddedCMap:
      return FontDataReading::CodeMap;
    case FontDataKind::CidWidths:
    case FontDataKind::SimpleWidths:
      return FontDataReading::Widths;
  }
  return FontDataReading::Encoding;
}

// The type of each kind's reading: a kind is read, kept and handed out as
// this type only.
template <FontDataKind K>
struct FontDataType {
  using type = std::conditional_t<
      reading_of(K) == FontDataReading::UnicodeMap, font::UnicodeMap,
      std::conditional_t<reading_of(K) == FontDataReading::CodeMap, font::CodeRangeCMap,
                         std::conditional_t<reading_of(K) == FontDataReading::Widths, font::FontWidthMap,
                                            font::EncodingMap>>>;
};
template <FontDataKind K>
using FontData = std::shared_ptr<const typename FontDataType<K>::type>;

// Which stream: the number of the object read and the generation of its
// cross-reference entry.
struct FontDataStream {
  std::uint32_t objid = 0;
  std::uint32_t genno = 0;
};

// Where a reading depends on more than the object it reads, what else:
// `variant` a kind's own choice (the glyph set of the fonts reading an
// encoding, say), `over` the identity of a reading it was made over (the
// map a Differences array is written over), `values` the values of the
// font it was read for (the codes a /Widths array starts from). A reading
// keyed by `over` must hold what `over` names, so that no other reading
// can take its address while the key stands.
struct FontDataVariant {
  std::uint8_t variant = 0;
  const void* over = nullptr;
  std::uint64_t values = 0;
};

struct FontDataKey {
  std::uint32_t objid = 0;
  std::uint32_t genno = 0;
  FontDataKind kind = FontDataKind::ToUnicode;
  std::uint8_t variant = 0;
  const void* over = nullptr;
  std::uint64_t values = 0;
  friend bool operator==(const FontDataKey&, const FontDataKey&) = default;
};

struct FontDataKeyHash {
  std::size_t operator()(const FontDataKey& k) const noexcept;
};

// A reading's result; null when the stream gave nothing usable (that is
// kept too, so the stream is not read again).
template <FontDataKind K>
struct FontDataBuilt {
  FontData<K> value;
  std::size_t bytes = 0;  // estimated size of what `value` holds
};

namespace detail {
// The readings as the cache stores them, whatever their kind.
using ErasedFontData = std::shared_ptr<const void>;
struct ErasedFontDataBuilt {
  ErasedFontData value;
  std::size_t bytes = 0;
};
using ErasedFontDataRead = ErasedFontDataBuilt (*)(const model::PDFStream& stream, void* context);
ErasedFontData read_font_data(const PDFDocument& doc, const model::PDFObject& entry, FontDataKind kind,
                              ErasedFontDataRead read, void* context);
using ErasedFontPartRead = ErasedFontDataBuilt (*)(const model::PDFObject& part, void* context);
ErasedFontData read_font_part(const PDFDocument& doc, const model::PDFObject& ref, FontDataKind kind,
                              FontDataVariant variant, ErasedFontPartRead read, void* context);
// What both read through: the reading of the object `ref` resolves to,
// kept under that object, `kind` and `variant` by the document's stream
// readings (`stream_only`) or its part readings; null, and nothing kept,
// when `ref` resolves to nothing or, with `stream_only`, to no stream.
ErasedFontData read_resolved(const PDFDocument& doc, const model::PDFObject& ref, FontDataKind kind,
                             FontDataVariant variant, bool stream_only, ErasedFontPartRead read, void* context);

// A typed reading `Read` (what it reads, an Arg, to std::pair<FontData<K>,
// estimated bytes>) as the cache calls it, with itself as the context.
template <FontDataKind K, class Arg, class Read>
ErasedFontDataBuilt run_reading(const Arg& arg, void* context) {
  static_assert(std::is_convertible_v<std::invoke_result_t<std::remove_reference_t<Read>&, const Arg&>,
                                      std::pair<FontData<K>, std::size_t>>,
                "a reading makes its own kind's type");
  std::pair<FontData<K>, std::size_t> made = (*static_cast<std::remove_reference_t<Read>*>(context))(arg);
  return {std::move(made.first), made.second};
}
template <class Read>
void* context_of(Read& read) {
  return const_cast<void*>(static_cast<const void*>(&read));
}
template <FontDataKind K>
FontData<K> typed(ErasedFontData data) {
  return std::static_pointer_cast<const typename FontDataType<K>::type>(std::move(data));
}
}  // namespace detail

class FontDataCache {
 public:
  // Keeps at most `max_bytes` of estimated size besides the two newest
  // entries.
  explicit FontDataCache(std::size_t max_bytes);
  FontDataCache();

  // The reading of kind K kept for `stream`, else the one build() makes,
  // kept and returned. While one thread builds a key, others asking for it
  // wait and then take its value; when the build throws (out of memory),
  // the exception goes to its own caller and a waiting thread builds in its
  // place. A build may ask this cache for other keys only where no chain of
  // such asks can lead back to a key being built (it would wait on itself):
  // an embedded CMap asks only for the streams it uses whose own chains
  // never lead back above them.
  template <FontDataKind K, class Build>
  FontData<K> get_or_build(FontDataStream stream, Build&& build) {
    static_assert(std::is_same_v<std::invoke_result_t<Build&>, FontDataBuilt<K>>,
                  "a build returns the reading of its own kind");
    auto thunk = [](void* ctx) -> detail::ErasedFontDataBuilt {
      FontDataBuilt<K> made = (*static_cast<std::remove_reference_t<Build>*>(ctx))();
      return {std::move(made.value), made.bytes};
    };
    return std::static_pointer_cast<const typename FontDataType<K>::type>(
        get_or_build_erased({stream.objid, stream.genno, K}, thunk, &build));
  }

  // What the document's embedded CMap readings keep, wherever they are
  // held (limits::kMaxEmbeddedCMapBytes).
  const std::shared_ptr<utils::ByteBudget>& embedded_cmap_budget() const noexcept { return embedded_cmaps_; }
#ifdef VANTREL_TEST_HOOKS
  // Test builds only: a smaller budget, before anything is read.
  void limit_embedded_cmaps(std::size_t bytes) { embedded_cmaps_ = std::make_shared<utils::ByteBudget>(bytes); }
#endif

  // Entries kept and their estimated bytes.
  std::size_t size() const;
  std::size_t bytes() const;
  // Readings run so far (each stream's first, and any again after nothing
  // held it any more): what tests count.
  std::size_t readings() const;

 private:
  friend detail::ErasedFontData detail::read_resolved(const PDFDocument&, const model::PDFObject&, FontDataKind,
                                                      FontDataVariant, bool, detail::ErasedFontPartRead, void*);
  using Value = detail::ErasedFontData;
  using Build = detail::ErasedFontDataBuilt (*)(void* context);
  Value get_or_build_erased(const FontDataKey& key, Build build, void* context);

  // A reading some holder may still have, with its size for keeping it again.
  struct Held {
    std::weak_ptr<const void> value;
    std::size_t bytes = 0;
  };

  mutable std::mutex mutex_;
  std::condition_variable built_;
  utils::BoundedCache<FontDataKey, std::optional<Value>, FontDataKeyHash> kept_;
  std::unordered_set<FontDataKey, FontDataKeyHash> building_;
  // Every non-null reading while anyone holds it; expired entries go when
  // the table has doubled since the last sweep.
  std::unordered_map<FontDataKey, Held, FontDataKeyHash> held_;
  std::size_t held_sweep_at_ = 64;
  std::size_t readings_ = 0;
  std::shared_ptr<utils::ByteBudget> embedded_cmaps_;
};

// What `read(stream)` makes of the stream that `entry` names (a reference
// to a stream, or a stream): `read` returns std::pair<FontData<K>, estimated
// bytes>. A reference is read once per document, stream and kind and shared
// through the document's cache; a direct stream is read each time. Null for
// anything else, a reference that does not resolve to a stream, or a stream
// whose reading fails on damaged data.
template <FontDataKind K, class Read>
FontData<K> shared_font_data(const PDFDocument& doc, const model::PDFObject& entry, Read&& read) {
  return detail::typed<K>(detail::read_font_data(doc, entry, K, &detail::run_reading<K, model::PDFStream, Read>,
                                                 detail::context_of(read)));
}

// What `read(part)` makes of the object that `ref` names, a part of a font
// dictionary that is no stream (an encoding dictionary, a Differences
// array, a /W or /Widths array, a descendant font or the DescendantFonts
// array holding it): `read` returns std::pair<FontData<K>,
// estimated bytes>, and gets the object at the end of the chain of
// references. Read once per document for each object, kind and `variant`,
// and shared through the document's cache of parts (the object is the one
// a reference reads, as for streams). Null when `ref` is no reference, names
// nothing, or its reading fails on damaged data: the caller reads the part
// itself then.
template <FontDataKind K, class Read>
FontData<K> shared_font_part(const PDFDocument& doc, const model::PDFObject& ref, FontDataVariant variant,
                             Read&& read) {
  return detail::typed<K>(detail::read_font_part(doc, ref, K, variant,
                                                 &detail::run_reading<K, model::PDFObject, Read>,
                                                 detail::context_of(read)));
}

}  // namespace vantrel::document
