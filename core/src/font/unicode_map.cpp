/*
 * Holds the text that each character code maps to. Single codes live in cid2unichr. Each bfrange
 * is kept as its start, its end and the UTF-16BE destination of its first code; later codes in the
 * range add their offset to the last bytes of that destination. get_unichr tries single codes
 * first and falls back to the ranges. find_range uses the slice index built by index_ranges while
 * it is current; add_bf_range discards that index.
 */
#include "font/unicode_map.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "error/input_limits.h"

namespace vantrel::font {

std::string decode_utf16be(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> std::uint32_t {
    return (std::uint32_t{static_cast<unsigned char>(bytes[2 * i])} << 8) |
           static_cast<unsigned char>(bytes[2 * i + 1]);
  };
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t u = unit(i);
    // A high surrogate followed by a low one becomes one code point, e.g. D83D DE00 gives U+1F600.
    // A surrogate without its partner is dropped, and an odd last byte is never read.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      std::uint32_t lo = unit(i + 1);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    append_utf8(out, u);
  }
  return out;
}

void cap_code_text(std::string& text) noexcept {
  if (text.size() <= limits::kMaxCodeTextBytes) return;
  std::size_t cut = limits::kMaxCodeTextBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
}

void UnicodeMap::add_cid2unichr(std::uint32_t cid, std::string text) {
  cap_code_text(text);
  bool added = false;
  std::string& have = cid2unichr.slot(cid, added);
  // An existing plain space is not replaced by a no-break space (UTF-8 C2 A0), so the space wins
  // in whichever order the two come. Any other text overwrites.
  if (!added && text == "\xC2\xA0" && have == " ") return;
  have = std::move(text);
}

void UnicodeMap::add_cid2unichr_bytes(std::uint32_t cid, std::string_view utf16be) {
  // The input is cut before decoding, so an oversized destination costs no more work than the cap
  // allows. Unlike add_cid2unichr, this always overwrites.
  std::string text = decode_utf16be(utf16be.substr(0, 2 * limits::kMaxCodeTextBytes));
  cap_code_text(text);
  cid2unichr.insert_or_assign(cid, std::move(text));
}

void UnicodeMap::add_bf_range(std::uint32_t cid_start, std::uint32_t cid_end, std::string_view utf16be) {
  // Two bytes per unit give at most three of UTF-8 (cut again on lookup).
  ranges.push_back(BfRange{cid_start, cid_end, std::string(utf16be.substr(0, 2 * limits::kMaxCodeTextBytes))});
  // Any index is now stale, so find_range scans the ranges until index_ranges runs again.
  range_index_.clear();
  indexed_ranges_ = 0;
}

void UnicodeMap::index_ranges() {
  range_index_.clear();
  indexed_ranges_ = 0;
  // owner stores range positions as int32. With more ranges than that, the index stays empty and
  // lookups scan.
  if (ranges.size() > static_cast<std::size_t>(INT32_MAX)) return;
  // Cut the CID line at every range boundary; each slice between two cuts
  // belongs to the earliest range covering it.
  std::vector<std::uint64_t> cuts;
  cuts.reserve(2 * ranges.size());
  for (const BfRange& r : ranges) {
    if (r.cid_start > r.cid_end) continue;
    cuts.push_back(r.cid_start);
    cuts.push_back(std::uint64_t{r.cid_end} + 1);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  const std::size_t slices = cuts.empty() ? 0 : cuts.size() - 1;
  std::vector<std::int32_t> owner(slices, -1);
  // next_free[i]: the first slice >= i without an owner (path-halving union-find),
  // so that every slice is painted once, by ranges in insertion order.
  std::vector<std::size_t> next_free(slices + 1);
  for (std::size_t i = 0; i <= slices; ++i) next_free[i] = i;
  auto find = [&](std::size_t i) {
    while (next_free[i] != i) {
      next_free[i] = next_free[next_free[i]];
      i = next_free[i];
    }
    return i;
  };
  // Ranges [10,20] then [15,30] give cuts 10, 15, 21 and 31. Slices [10,15) and [15,21) go to
  // range 0, and [21,31) goes to range 1. find skips each painted slice, so every slice is painted
  // once across all ranges.
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const BfRange& r = ranges[k];
    if (r.cid_start > r.cid_end) continue;
    const auto first = static_cast<std::size_t>(
        std::lower_bound(cuts.begin(), cuts.end(), std::uint64_t{r.cid_start}) - cuts.begin());
    const auto stop = static_cast<std::size_t>(
        std::lower_bound(cuts.begin(), cuts.end(), std::uint64_t{r.cid_end} + 1) - cuts.begin());
    for (std::size_t i = find(first); i < stop; i = find(i)) {
      owner[i] = static_cast<std::int32_t>(k);
      next_free[i] = i + 1;
    }
  }
  range_index_.reserve(cuts.size());
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    if (cuts[i] > 0xFFFFFFFFu) break;  // past the last CID: nothing to store
    const std::int32_t o = i < slices ? owner[i] : -1;
    // Neighbouring slices with the same owner merge, so the example stores (10,0), (21,1) and
    // (31,-1). An owner of -1 marks CIDs that no range covers.
    if (!range_index_.empty() && range_index_.back().range == o) continue;
    range_index_.push_back(RangeSlice{static_cast<std::uint32_t>(cuts[i]), o});
  }
  indexed_ranges_ = ranges.size();
}

const BfRange* UnicodeMap::find_range(std::uint32_t cid) const noexcept {
  if (ranges.empty()) return nullptr;
  if (indexed_ranges_ == ranges.size()) {
    // The last slice starting at or below cid holds it. A cid below the first cut has no slice.
    auto it = std::upper_bound(range_index_.begin(), range_index_.end(), cid,
                               [](std::uint32_t c, const RangeSlice& s) { return c < s.start; });
    if (it == range_index_.begin()) return nullptr;
    const std::int32_t o = std::prev(it)->range;
    return o < 0 ? nullptr : &ranges[static_cast<std::size_t>(o)];
  }
  // Without a current index the answer is the same: the first range, in insertion order, that
  // covers cid.
  for (const BfRange& r : ranges) {
    if (r.cid_start <= cid && cid <= r.cid_end) return &r;
  }
  return nullptr;
}

std::optional<std::string> UnicodeMap::get_unichr(std::uint32_t cid) const {
  if (const std::string* text = cid2unichr.find(cid)) return *text;
  return range_text(cid);
}

std::optional<std::string> UnicodeMap::range_text(std::uint32_t cid) const {
  if (const BfRange* found = find_range(cid)) {
    const BfRange& r = *found;
    {
      const std::string& d = r.unicode_bytes;
      const std::size_t len = d.size();
      // The last four destination bytes (fewer if shorter), read big-endian, take cid's offset in
      // the range. For example, <0041> with cid_start 0x20 gives 0x43, "C", for cid 0x22. A carry
      // past those bytes is lost.
      const std::size_t k = std::min<std::size_t>(len, 4);
      if (k == 0) return std::string();
      std::uint32_t v = 0;
      for (std::size_t i = len - k; i < len; ++i) v = (v << 8) | static_cast<unsigned char>(d[i]);
      v += cid - r.cid_start;  // wraps modulo 2^32, then keeps the low 8k bits below
      char buf[32];
      std::string dest;
      std::string_view src;
      // Destinations of up to 32 bytes are patched in a stack buffer and longer ones in a copy, so
      // the stored range is left unchanged.
      if (len <= sizeof buf) {
        std::copy(d.begin(), d.end(), buf);
        src = std::string_view(buf, len);
      } else {
        dest = d;
        src = dest;
      }
      char* p = len <= sizeof buf ? buf : dest.data();
      for (std::size_t i = 0; i < k; ++i) {
        p[len - 1 - i] = static_cast<char>(v & 0xFF);
        v >>= 8;
      }
      std::string text = decode_utf16be(src);
      cap_code_text(text);
      return text;
    }
  }
  return std::nullopt;
}

std::optional<std::string> IdentityUnicodeMap::get_unichr(std::uint32_t cid) const {
  if (!is_unicode_scalar(cid)) return std::nullopt;
  std::string s;
  append_utf8(s, cid);
  return s;
}

std::optional<std::string> DynUnicodeMap::get_unichr(std::uint32_t cid) const {
  return std::visit([cid](const auto& m) { return m.get_unichr(cid); }, value);
}

UnicodeMap create_jis_unicode_map() {
  UnicodeMap m;
  auto put = [&m](std::uint32_t code, char32_t cp) {
    std::string s;
    append_utf8(s, cp);
    m.add_cid2unichr(code, std::move(s));
  };
  // Codes 0x2421–0x2473 and 0x2521–0x2576 map in step to code points counted from U+3041 and
  // U+30A1; for example, 0x2422 maps to U+3042.
  for (std::uint32_t c = 0x2421; c <= 0x2473; ++c) put(c, 0x3041 + (c - 0x2421));
  for (std::uint32_t c = 0x2521; c <= 0x2576; ++c) put(c, 0x30A1 + (c - 0x2521));
  static constexpr char32_t kRow16[] = {0x4E9C, 0x5516, 0x5A03, 0x963F, 0x54C0, 0x611B, 0x6328};
  for (std::uint32_t i = 0; i < 7; ++i) put(0x3021 + i, kRow16[i]);
  return m;
}

}  // namespace vantrel::font
