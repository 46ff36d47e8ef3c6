#include "font/truetype_cmap.h"

#include <algorithm>
#include <vector>

#include "error/error.h"
#include "error/input_limits.h"

namespace vantrel::font {

TrueTypeFontError TrueTypeFontError::cmap_not_found() {
  return TrueTypeFontError(Kind::CMapNotFound, "TrueType font: no usable cmap table");
}
TrueTypeFontError TrueTypeFontError::io_error() {
  return TrueTypeFontError(Kind::IoError, "TrueType font: io error: unexpected end of data");
}

namespace {

constexpr std::uint32_t kCmapTag = 0x636D6170;  // "cmap"
constexpr std::uint32_t kNoGlyph = 0xFFFFFFFF;
// Format 2 codes reach firstCode + 256 * 255 + entryCount - 1 < 0x30000.
constexpr std::size_t kCodeSpace = 0x30000;

class Reader {
 public:
  explicit Reader(std::string_view d) : d_(d) {}

  std::uint16_t u16(std::uint64_t pos) const {
    need(pos, 2);
    return static_cast<std::uint16_t>((byte(pos) << 8) | byte(pos + 1));
  }
  std::uint32_t u32(std::uint64_t pos) const {
    need(pos, 4);
    return (std::uint32_t{byte(pos)} << 24) | (std::uint32_t{byte(pos + 1)} << 16) |
           (std::uint32_t{byte(pos + 2)} << 8) | byte(pos + 3);
  }
  std::uint8_t u8(std::uint64_t pos) const {
    need(pos, 1);
    return byte(pos);
  }
  // Throws unless n bytes are readable at pos.
  void need(std::uint64_t pos, std::uint64_t n) const {
    if (pos > d_.size() || d_.size() - pos < n) throw TrueTypeFontError::io_error();
  }
  std::size_t size() const noexcept { return d_.size(); }

 private:
  std::uint8_t byte(std::uint64_t pos) const noexcept { return static_cast<std::uint8_t>(d_[pos]); }
  std::string_view d_;
};

// Code -> glyph map shared by all subtables of one cmap, with the visit budget.
struct CodeMap {
  std::vector<std::uint32_t> glyph;  // grown to the highest code seen
  std::size_t count = 0;
  std::size_t budget = limits::kMaxCmapCodeVisits;

  // Takes n visits from the budget; false when it is spent.
  bool spend(std::size_t n) noexcept {
    if (n > budget) {
      budget = 0;
      return false;
    }
    budget -= n;
    return true;
  }
  // Makes room for codes up to `last` (below kCodeSpace).
  void reach(std::uint32_t last) {
    if (last < glyph.size()) return;
    std::size_t n = std::max<std::size_t>(256, glyph.size());
    while (n <= last) n *= 2;
    glyph.resize(std::min(n, kCodeSpace), kNoGlyph);
  }
  void set(std::uint32_t code, std::uint32_t g) noexcept {
    std::uint32_t& slot = glyph[code];
    if (slot == kNoGlyph) ++count;
    slot = g;
  }
};

void parse_format_0(const Reader& r, std::uint64_t p, CodeMap& map) {
  r.need(p + 6, 256);
  if (!map.spend(256)) return;
  map.reach(255);
  for (std::uint32_t c = 0; c < 256; ++c) map.set(c, r.u8(p + 6 + c));
}

void parse_format_2(const Reader& r, std::uint64_t p, CodeMap& map) {
  std::vector<std::uint32_t> first_byte(8192, 0);  // per subheader; off the stack of small worker threads
  std::uint32_t max_key = 0;
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t k = r.u16(p + 6 + 2 * i);
    if (k == 0) continue;
    first_byte[k / 8] = i;
    max_key = std::max(max_key, k);
  }
  const std::uint32_t subheaders = max_key / 8 + 1;
  if (!map.spend(subheaders)) return;
  for (std::uint32_t j = 0; j < subheaders; ++j) {
    const std::uint64_t sh = p + 518 + 8 * std::uint64_t{j};
    const std::uint32_t first_code = r.u16(sh);
    const std::uint32_t entry_count = r.u16(sh + 2);
    const auto id_delta = static_cast<std::uint16_t>(r.u16(sh + 4));  // signed; mod 2^16 below
    const std::uint64_t glyphs = sh + 6 + r.u16(sh + 6);
    if (entry_count == 0) continue;
    r.need(glyphs, 2 * std::uint64_t{entry_count});
    if (!map.spend(entry_count)) return;
    const std::uint32_t code0 = first_code + 256 * first_byte[j];
    map.reach(code0 + entry_count - 1);
    for (std::uint32_t e = 0; e < entry_count; ++e) {
      std::uint32_t v = r.u16(glyphs + 2 * e);
      map.set(code0 + e, v == 0 ? 0 : (v + id_delta) & 0xFFFF);
    }
  }
}

void parse_format_4(const Reader& r, std::uint64_t p, CodeMap& map) {
  const std::uint32_t seg_count = r.u16(p + 6) / 2;
  const std::uint64_t ends = p + 14;
  const std::uint64_t starts = ends + 2 * std::uint64_t{seg_count} + 2;
  const std::uint64_t deltas = starts + 2 * std::uint64_t{seg_count};
  const std::uint64_t offsets = deltas + 2 * std::uint64_t{seg_count};
  r.need(ends, 8 * std::uint64_t{seg_count} + 2);
  if (!map.spend(seg_count)) return;
  for (std::uint32_t i = 0; i < seg_count; ++i) {
    const std::uint32_t end = r.u16(ends + 2 * i);
    const std::uint32_t start = r.u16(starts + 2 * i);
    const std::uint32_t delta = r.u16(deltas + 2 * i);
    const std::uint64_t ro_pos = offsets + 2 * std::uint64_t{i};
    const std::uint32_t ro = r.u16(ro_pos);
    if (start > end) continue;
    const std::uint32_t n = end - start + 1;
    // A read past the end anywhere in the segment fails the whole font, so
    // check its last read before mapping anything.
    if (ro != 0) r.need(ro_pos + ro, 2 * std::uint64_t{n});
    if (!map.spend(n)) return;
    map.reach(end);
    for (std::uint32_t c = start; c <= end; ++c) {
      if (ro == 0) {
        map.set(c, (c + delta) & 0xFFFF);
      } else {
        std::uint32_t v = r.u16(ro_pos + ro + 2 * std::uint64_t{c - start});
        map.set(c, v == 0 ? 0 : (v + delta) & 0xFFFF);
      }
    }
  }
}

}  // namespace

TrueTypeFont::TrueTypeFont(std::string_view data) : data_(data) {
  Reader r(data);
  if (data.size() < 12) throw TrueTypeFontError::io_error();
  const std::uint32_t num_tables = r.u16(4);
  for (std::uint32_t i = 0; i < num_tables; ++i) {
    const std::uint64_t rec = 12 + 16 * std::uint64_t{i};
    if (rec + 16 > data.size()) break;  // a short directory keeps the records it has
    tables_[r.u32(rec)] = TableEntry{r.u32(rec + 8), r.u32(rec + 12)};
  }
}

UnicodeMap TrueTypeFont::create_unicode_map() const {
  auto it = tables_.find(kCmapTag);
  if (it == tables_.end()) throw TrueTypeFontError::cmap_not_found();
  const Reader r(data_);
  const std::uint64_t base = it->second.offset;
  const std::uint32_t num_subtables = r.u16(base + 2);

  std::vector<std::uint64_t> accepted;
  for (std::uint32_t i = 0; i < num_subtables; ++i) {
    const std::uint64_t rec = base + 4 + 8 * std::uint64_t{i};
    const std::uint32_t platform = r.u16(rec);
    const std::uint32_t encoding = r.u16(rec + 2);
    const std::uint32_t offset = r.u32(rec + 4);
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
      accepted.push_back(base + offset);
    }
  }
  // Reading a subtable again changes nothing unless another one came in
  // between, so each subtable is read once, at its last place in the order.
  std::unordered_map<std::uint64_t, std::size_t, model::SeededIntHash> last;
  for (std::size_t i = 0; i < accepted.size(); ++i) last[accepted[i]] = i;

  CodeMap map;
  for (std::size_t i = 0; i < accepted.size() && map.budget > 0; ++i) {
    const std::uint64_t p = accepted[i];
    if (last[p] != i) continue;
    switch (r.u16(p)) {
      case 0: r.need(p, 6); parse_format_0(r, p, map); break;
      case 2: r.need(p, 6); parse_format_2(r, p, map); break;
      case 4: r.need(p, 6); parse_format_4(r, p, map); break;
      default: r.need(p, 6); break;
    }
  }
  if (map.count == 0) throw TrueTypeFontError::cmap_not_found();

  // Walk codes downwards so that a glyph shared by several codes keeps the
  // lowest (a space rather than U+00A0, by add_cid2unichr's own rule too).
  UnicodeMap out;
  out.cid2unichr.reserve(std::min<std::size_t>(map.count, 65536));  // glyph indices are 16-bit
  for (auto c = static_cast<std::uint32_t>(map.glyph.size()); c-- > 0;) {
    const std::uint32_t g = map.glyph[c];
    if (g == kNoGlyph || !is_unicode_scalar(c)) continue;
    std::string text;
    append_utf8(text, c);
    out.add_cid2unichr(g, std::move(text));
  }
  return out;
}

UnicodeMap create_unicode_map_from_ttf(std::string_view data) {
  return TrueTypeFont(data).create_unicode_map();
}

std::optional<UnicodeMap> read_unicode_map_from_ttf(std::string_view data) {
  try {
    return create_unicode_map_from_ttf(data);
  } catch (const TrueTypeFontError&) {
    return std::nullopt;
  } catch (const PdfError&) {
    return std::nullopt;
  }
}

}  // namespace vantrel::font
