#include "font/truetype_encoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error/error.h"
#include "font/builtin_encodings_data.h"
#include "font/glyph_names.h"
#include "font/truetype_cmap.h"

namespace vantrel::font {
namespace {

constexpr std::uint32_t kCmapTag = 0x636D6170;  // "cmap"
constexpr std::uint32_t kPostTag = 0x706F7374;  // "post"

// Big-endian reads that throw TrueTypeFontError past the end of the data.
class Bytes {
 public:
  explicit Bytes(std::string_view d) : d_(d) {}
  std::uint32_t u8(std::uint64_t pos) const {
    need(pos, 1);
    return static_cast<std::uint8_t>(d_[pos]);
  }
  std::uint32_t u16(std::uint64_t pos) const { return (u8(pos) << 8) | u8(pos + 1); }
  std::uint32_t u32(std::uint64_t pos) const { return (u16(pos) << 16) | u16(pos + 2); }
  std::string_view view(std::uint64_t pos, std::uint64_t n) const {
    need(pos, n);
    return d_.substr(pos, n);
  }
  bool has(std::uint64_t pos, std::uint64_t n) const noexcept { return pos <= d_.size() && d_.size() - pos >= n; }
  void need(std::uint64_t pos, std::uint64_t n) const {
    if (!has(pos, n)) throw TrueTypeFontError::io_error();
  }

 private:
  std::string_view d_;
};

// The glyph a subtable at `p` gives `code`, 0 (the missing glyph) when none.
std::uint32_t glyph_of(const Bytes& b, std::uint64_t p, std::uint32_t code) {
  switch (b.u16(p)) {
    case 0:
      return code < 256 ? b.u8(p + 6 + code) : 0;
    case 4: {
      const std::uint32_t seg_count = b.u16(p + 6) / 2;
      const std::uint64_t ends = p + 14;
      const std::uint64_t starts = ends + 2 * std::uint64_t{seg_count} + 2;
      const std::uint64_t deltas = starts + 2 * std::uint64_t{seg_count};
      const std::uint64_t offsets = deltas + 2 * std::uint64_t{seg_count};
      for (std::uint32_t i = 0; i < seg_count; ++i) {
        const std::uint32_t start = b.u16(starts + 2 * i);
        if (code < start || code > b.u16(ends + 2 * i)) continue;
        const std::uint32_t delta = b.u16(deltas + 2 * i);
        const std::uint64_t ro_pos = offsets + 2 * std::uint64_t{i};
        const std::uint32_t ro = b.u16(ro_pos);
        if (ro == 0) return (code + delta) & 0xFFFF;
        const std::uint32_t v = b.u16(ro_pos + ro + 2 * std::uint64_t{code - start});
        return v == 0 ? 0 : (v + delta) & 0xFFFF;
      }
      return 0;
    }
    case 6: {
      const std::uint32_t first = b.u16(p + 6);
      const std::uint32_t count = b.u16(p + 8);
      if (code < first || code - first >= count) return 0;
      return b.u16(p + 10 + 2 * std::uint64_t{code - first});
    }
    default:
      return 0;
  }
}

// Glyph names from the 'post' table: version 1 names the glyphs in the
// standard Macintosh order, version 2 through its own index; the other
// versions name none.
class GlyphNames {
 public:
  GlyphNames(const Bytes& b, std::uint64_t post) : b_(b), post_(post) {
    version_ = b.u32(post);
    if (version_ != 0x00020000) return;
    count_ = b.u16(post + 32);
    // the Pascal strings after the index, read in order
    std::uint64_t pos = post + 34 + 2 * std::uint64_t{count_};
    for (std::uint32_t i = 0; i < count_; ++i) {
      std::uint32_t len = 0;
      try {
        len = b.u8(pos);
        names_.push_back(b.view(pos + 1, len));
      } catch (const TrueTypeFontError&) {
        break;  // a cut table keeps the names it has
      }
      pos += 1 + len;
    }
  }

  // Empty when the glyph has no name.
  std::string_view name(std::uint32_t glyph) const {
    const auto mac = builtin_encodings::mac_glyph_names();
    if (version_ == 0x00010000) return glyph < mac.size() ? mac[glyph] : std::string_view();
    if (version_ != 0x00020000 || glyph >= count_) return {};
    const std::uint32_t index = b_.u16(post_ + 34 + 2 * std::uint64_t{glyph});
    if (index < mac.size()) return mac[index];
    return index - mac.size() < names_.size() ? names_[index - mac.size()] : std::string_view();
  }

 private:
  const Bytes& b_;
  std::uint64_t post_;
  std::uint32_t version_ = 0;
  std::uint32_t count_ = 0;
  std::vector<std::string_view> names_;
};

EncodingMap read(std::string_view program, bool& found) {
  const TrueTypeFont font(program);
  const Bytes b(program);
  auto cmap = font.tables().find(kCmapTag);
  if (cmap == font.tables().end()) return {};
  const std::uint64_t base = cmap->second.offset;
  const std::uint32_t subtables = b.u16(base + 2);
  std::optional<std::uint64_t> symbol, mac;
  for (std::uint32_t i = 0; i < subtables; ++i) {
    const std::uint64_t rec = base + 4 + 8 * std::uint64_t{i};
    // A count that runs past the data keeps the records read before the cut.
    if (!b.has(rec, 8)) break;
    const std::uint32_t platform = b.u16(rec);
    const std::uint32_t encoding = b.u16(rec + 2);
    if (platform == 3 && encoding == 0 && !symbol) symbol = base + b.u32(rec + 4);
    if (platform == 1 && encoding == 0 && !mac) mac = base + b.u32(rec + 4);
  }
  if (!symbol && !mac) return {};
  found = true;
  // A code whose glyph has no name with text keeps what the peers give it.
  EncodingMap out = EncodingDB::get_encoding("WinAnsiEncoding");
  auto post = font.tables().find(kPostTag);
  if (post == font.tables().end()) return out;
  std::optional<GlyphNames> names;
  try {
    names.emplace(b, post->second.offset);
  } catch (const TrueTypeFontError&) {
    return out;  // a 'post' table past the end names nothing
  }
  for (std::uint32_t code = 0; code < 256; ++code) {
    // a read past the end loses that code, not the codes read before it
    try {
      std::uint32_t glyph = 0;
      if (symbol) {
        glyph = glyph_of(b, *symbol, code);
        if (glyph == 0) glyph = glyph_of(b, *symbol, 0xF000 + code);
      } else {
        glyph = glyph_of(b, *mac, code);
      }
      if (glyph == 0) continue;
      const std::string_view name = names->name(glyph);
      std::string text;
      if (!name.empty() && glyph_text(name, text))
        out.insert_or_assign(static_cast<std::uint8_t>(code), std::move(text));
    } catch (const TrueTypeFontError&) {
    }
  }
  return out;
}

}  // namespace

std::optional<EncodingMap> read_truetype_builtin_encoding(std::string_view program) {
  bool found = false;
  try {
    EncodingMap m = read(program, found);
    if (found) return m;
  } catch (const TrueTypeFontError&) {
  } catch (const PdfError&) {
  }
  return std::nullopt;
}

}  // namespace vantrel::font
