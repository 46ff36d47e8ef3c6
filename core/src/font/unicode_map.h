// CID-to-text maps. A UnicodeMap holds explicit texts and CID ranges whose
// text is computed from a UTF-16BE destination; IdentityUnicodeMap reads the
// CID as a code point; DynUnicodeMap is the one a font record holds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "utils/flat_int_map.h"
#include "utils/text.h"

namespace vantrel::font {

// CIDs cid_start..cid_end; the text of cid_start is the UTF-16BE destination
// `unicode_bytes`, later CIDs add their offset to its last bytes.
struct BfRange {
  std::uint32_t cid_start = 0;
  std::uint32_t cid_end = 0;
  std::string unicode_bytes;
};

using utils::append_utf8;
// UTF-16BE to UTF-8: a final odd byte is ignored, unpaired surrogates dropped.
std::string decode_utf16be(std::string_view bytes);
// Cuts the text of one character code to limits::kMaxCodeTextBytes at a
// character boundary.
void cap_code_text(std::string& text) noexcept;
inline bool is_unicode_scalar(std::uint32_t cp) noexcept {
  return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Code to text: the maps of large CJK fonts (and ToUnicode CMaps whose
// ranges cover every code) hold tens of thousands of entries.
using CodeTextMap = utils::FlatIntMap<std::string>;

class UnicodeMap {
 public:
  using TextMap = CodeTextMap;

  std::map<std::string, std::string, std::less<>> attrs;
  bool vertical = false;
  TextMap cid2unichr;
  std::vector<BfRange> ranges;

  UnicodeMap() = default;

  // Replaces an earlier text, except that a lone U+00A0 never replaces a
  // lone space (fonts often map both to one glyph; the space is the text).
  void add_cid2unichr(std::uint32_t cid, std::string text);
  // Stores the UTF-16BE destination's text, replacing an earlier one.
  void add_cid2unichr_bytes(std::uint32_t cid, std::string_view utf16be);
  // No check of the bounds: a reversed range matches nothing.
  void add_bf_range(std::uint32_t cid_start, std::uint32_t cid_end, std::string_view utf16be);
  void set_vertical(bool v) noexcept { vertical = v; }

  bool is_empty() const noexcept { return cid2unichr.empty() && ranges.empty(); }

  // The explicit text, else the text from the first range holding the CID.
  std::optional<std::string> get_unichr(std::uint32_t cid) const;

  // Builds a search index over `ranges`, so that get_unichr finds the first
  // range holding a CID by binary search instead of a scan; call it after the
  // last range is added. add_bf_range drops the index, and an index that does
  // not cover exactly `ranges.size()` ranges is not used.
  void index_ranges();

  // The range get_unichr takes a CID's text from (the first holding it),
  // or nullptr.
  const BfRange* range_holding(std::uint32_t cid) const noexcept { return find_range(cid); }
  // The text that range gives the CID, passing over any explicit entry.
  std::optional<std::string> range_text(std::uint32_t cid) const;

 private:
  // Sorted CID interval starts, each with the range that answers for it
  // (-1: none) up to the next start.
  struct RangeSlice {
    std::uint32_t start;
    std::int32_t range;
  };
  std::vector<RangeSlice> range_index_;
  std::size_t indexed_ranges_ = 0;

  const BfRange* find_range(std::uint32_t cid) const noexcept;
};

// The CID is the code point; CIDs that are not scalar values have no text.
struct IdentityUnicodeMap {
  bool vertical = false;
  std::optional<std::string> get_unichr(std::uint32_t cid) const;
};

// A collection's CID-to-Unicode table read from its data file, shared by
// every font of that collection; the table lives as long as the process.
struct CollectionUnicodeMap {
  const UnicodeMap* map = nullptr;
  std::optional<std::string> get_unichr(std::uint32_t cid) const { return map->get_unichr(cid); }
};

// A map read once from a stream that many fonts of a document name (a
// ToUnicode CMap, a TrueType program's character map), shared read-only by
// all of them.
using SharedUnicodeMapPtr = std::shared_ptr<const UnicodeMap>;
struct SharedUnicodeMap {
  SharedUnicodeMapPtr map;  // never null
  std::optional<std::string> get_unichr(std::uint32_t cid) const { return map->get_unichr(cid); }
};

struct DynUnicodeMap {
  std::variant<UnicodeMap, IdentityUnicodeMap, CollectionUnicodeMap, SharedUnicodeMap> value;

  DynUnicodeMap() = default;
  DynUnicodeMap(UnicodeMap m) : value(std::move(m)) {}
  DynUnicodeMap(IdentityUnicodeMap m) : value(m) {}
  DynUnicodeMap(CollectionUnicodeMap m) : value(m) {}
  DynUnicodeMap(SharedUnicodeMap m) : value(std::move(m)) {}

  std::optional<std::string> get_unichr(std::uint32_t cid) const;
};

// The small built-in map for the Adobe-Japan1 collection, keyed by two-byte
// JIS X 0208 codes: hiragana (row 4), katakana (row 5) and seven kanji of row 16.
UnicodeMap create_jis_unicode_map();

}  // namespace vantrel::font
