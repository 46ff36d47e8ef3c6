#include "font/cff_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "error/input_limits.h"
#include "font/cff_tables_data.h"

namespace vantrel::font {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// Big-endian reads that never go past the end: a read that would gives 0 and
// marks the program damaged, which every stage checks before its result is
// used. All counts are one or two bytes wide, so the loops stay bounded even
// while reading zeros.
class Reader {
 public:
  explicit Reader(std::string_view data) noexcept : d_(data) {}

  std::size_t size() const noexcept { return d_.size(); }
  bool damaged() const noexcept { return damaged_; }
  void fail() noexcept { damaged_ = true; }

  std::uint32_t u8(std::size_t at) noexcept {
    if (at >= d_.size()) {
      damaged_ = true;
      return 0;
    }
    return static_cast<unsigned char>(d_[at]);
  }
  std::uint32_t u16(std::size_t at) noexcept { return u8(at) << 8 | u8(at + 1); }
  // An offset of `width` (1 to 4) bytes.
  std::uint32_t offset(std::size_t at, std::uint32_t width) noexcept {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < width; ++i) v = v << 8 | u8(at + i);
    return v;
  }
  std::string_view slice(std::size_t from, std::size_t to) noexcept {
    if (from > to || to > d_.size()) {
      damaged_ = true;
      return {};
    }
    return d_.substr(from, to - from);
  }

 private:
  std::string_view d_;
  bool damaged_ = false;
};

// An INDEX: a count, an offset size, count + 1 offsets counted from the byte
// before the data, then the data.
class Index {
 public:
  Index(Reader& r, std::size_t at) : r_(r) {
    count_ = r.u16(at);
    if (count_ == 0) {
      end_ = at + 2;
      return;
    }
    off_size_ = r.u8(at + 2);
    if (off_size_ < 1 || off_size_ > 4) {
      r.fail();
      return;
    }
    offsets_ = at + 3;
    // count <= 65,535 and offsets <= 2^32: no sum below can wrap
    base_ = offsets_ + (std::size_t{count_} + 1) * off_size_ - 1;
    const std::uint32_t last = r.offset(offsets_ + std::size_t{count_} * off_size_, off_size_);
    end_ = base_ + last;
    if (last < 1 || end_ > r.size()) r.fail();
  }

  std::uint32_t count() const noexcept { return count_; }
  std::size_t end() const noexcept { return end_; }

  std::string_view item(std::uint32_t i) {
    if (i >= count_) {
      r_.fail();
      return {};
    }
    const std::uint32_t a = r_.offset(offsets_ + std::size_t{i} * off_size_, off_size_);
    const std::uint32_t b = r_.offset(offsets_ + (std::size_t{i} + 1) * off_size_, off_size_);
    if (a < 1 || base_ + b > end_) {
      r_.fail();
      return {};
    }
    return r_.slice(base_ + a, base_ + b);
  }

 private:
  Reader& r_;
  std::uint32_t count_ = 0;
  std::uint32_t off_size_ = 0;
  std::size_t offsets_ = 0;
  std::size_t base_ = 0;
  std::size_t end_ = 0;
};

// What the Top DICT says about the encoding; the defaults are the format's.
struct TopDict {
  std::int64_t charset = 0;
  std::int64_t encoding = 0;
  std::int64_t charstrings = -1;
  bool cid_keyed = false;
};

constexpr std::uint32_t kOpCharset = 15;
constexpr std::uint32_t kOpEncoding = 16;
constexpr std::uint32_t kOpCharStrings = 17;
constexpr std::uint32_t kOpEscape = 12;
constexpr std::uint32_t kOpRos = 0x0C00 | 30;

// Operands are integers or reals; reals are stepped over (no operator read
// here takes one), and one where an offset belongs damages the program.
struct Operand {
  std::int64_t value = 0;
  bool integer = true;
};

bool read_top_dict(std::string_view dict, TopDict& top) {
  Reader r(dict);
  std::vector<Operand> stack;
  std::size_t p = 0;
  while (p < dict.size() && !r.damaged()) {
    const std::uint32_t b0 = r.u8(p);
    if (b0 <= 21) {
      std::uint32_t op = b0;
      if (b0 == kOpEscape) {
        op = 0x0C00 | r.u8(p + 1);
        p += 2;
      } else {
        p += 1;
      }
      if (op == kOpRos) top.cid_keyed = true;
      if (op == kOpCharset || op == kOpEncoding || op == kOpCharStrings) {
        if (stack.empty() || !stack.back().integer) return false;
        const std::int64_t v = stack.back().value;
        (op == kOpCharset ? top.charset : op == kOpEncoding ? top.encoding : top.charstrings) = v;
      }
      stack.clear();
      continue;
    }
    if (stack.size() >= limits::kMaxCffDictOperands) return false;
    Operand v;
    if (b0 == 28) {
      v.value = static_cast<std::int16_t>(r.u16(p + 1));
      p += 3;
    } else if (b0 == 29) {
      v.value = static_cast<std::int32_t>(r.u16(p + 1) << 16 | r.u16(p + 3));
      p += 5;
    } else if (b0 == 30) {
      // nibbles up to the one that ends the number
      v.integer = false;
      for (++p;; ++p) {
        const std::uint32_t b = r.u8(p);
        if (r.damaged()) return false;
        if ((b >> 4) == 0xF || (b & 0xF) == 0xF) break;
      }
      ++p;
    } else if (b0 >= 32 && b0 <= 246) {
      v.value = static_cast<std::int64_t>(b0) - 139;
      p += 1;
    } else if (b0 >= 247 && b0 <= 250) {
      v.value = (static_cast<std::int64_t>(b0) - 247) * 256 + r.u8(p + 1) + 108;
      p += 2;
    } else if (b0 >= 251 && b0 <= 254) {
      v.value = -(static_cast<std::int64_t>(b0) - 251) * 256 - r.u8(p + 1) - 108;
      p += 2;
    } else {
      return false;  // a reserved byte
    }
    stack.push_back(v);
  }
  return !r.damaged();
}

// The string IDs of the glyphs in `wanted` (sorted, distinct, each below
// `glyphs`), in that order; glyph 0 is .notdef.
bool charset_sids(Reader& r, std::int64_t charset, std::uint32_t glyphs, const std::vector<std::uint32_t>& wanted,
                  std::vector<std::uint32_t>& sids) {
  sids.assign(wanted.size(), kNone);
  if (charset >= 0 && charset <= 2) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const std::uint32_t gid = wanted[i];
      if (charset == 0) {
        // ISOAdobe: glyph ID and string ID agree up to 228
        if (gid <= 228) sids[i] = gid;
      } else if (charset == 1) {
        if (gid < detail::kCffExpertCharsetSize) sids[i] = detail::kCffExpertCharset[gid];
      } else if (gid < detail::kCffExpertSubsetCharsetSize) {
        sids[i] = detail::kCffExpertSubsetCharset[gid];
      }
    }
    return true;
  }
  if (charset < 0 || static_cast<std::uint64_t>(charset) >= r.size()) return false;
  const auto at = static_cast<std::size_t>(charset);
  const std::uint32_t format = r.u8(at);
  std::size_t next = 0;  // index into wanted
  while (next < wanted.size() && wanted[next] == 0) sids[next++] = 0;
  if (format == 0) {
    // one string ID per glyph after .notdef, all of them present
    if (at + 1 + 2 * (std::size_t{glyphs} - 1) > r.size()) return false;
    for (; next < wanted.size(); ++next) sids[next] = r.u16(at + 1 + 2 * (std::size_t{wanted[next]} - 1));
    return !r.damaged();
  }
  if (format != 1 && format != 2) return false;
  // ranges of consecutive string IDs until every glyph is covered
  std::size_t p = at + 1;
  std::uint32_t gid = 1;
  while (gid < glyphs) {
    const std::uint32_t first = r.u16(p);
    const std::uint32_t left = format == 1 ? r.u8(p + 2) : r.u16(p + 2);
    p += format == 1 ? 3 : 4;
    if (r.damaged()) return false;
    const std::uint32_t last = gid + left;  // below 2^17: no wrap
    for (; next < wanted.size() && wanted[next] <= last; ++next) sids[next] = first + (wanted[next] - gid);
    gid = last + 1;
  }
  return true;
}

}  // namespace

std::optional<EncodingMap> read_cff_builtin_encoding(std::string_view program) {
  Reader r(program);
  if (r.u8(0) != 1) return std::nullopt;  // CFF version 1 only
  const std::uint32_t header_size = r.u8(2);
  if (r.damaged() || header_size < 4) return std::nullopt;
  Index names(r, header_size);
  if (r.damaged() || names.count() == 0) return std::nullopt;
  Index top_dicts(r, names.end());
  if (r.damaged() || top_dicts.count() == 0) return std::nullopt;
  const std::string_view top_bytes = top_dicts.item(0);
  Index strings(r, top_dicts.end());
  if (r.damaged()) return std::nullopt;
  TopDict top;
  if (!read_top_dict(top_bytes, top) || top.cid_keyed) return std::nullopt;
  if (top.charstrings < 0 || static_cast<std::uint64_t>(top.charstrings) >= r.size()) return std::nullopt;
  const std::uint32_t glyphs = r.u16(static_cast<std::size_t>(top.charstrings));
  if (r.damaged() || glyphs == 0) return std::nullopt;

  if (top.encoding == 0) return EncodingDB::get_encoding("StandardEncoding");

  // code -> string ID; the Expert encoding names them directly, the others
  // go through glyph IDs and the charset
  std::array<std::uint32_t, 256> code_sid;
  code_sid.fill(kNone);
  if (top.encoding == 1) {
    for (std::size_t c = 0; c < 256; ++c)
      if (detail::kCffExpertEncoding[c] != 0) code_sid[c] = detail::kCffExpertEncoding[c];
  } else {
    if (top.encoding < 0 || static_cast<std::uint64_t>(top.encoding) >= r.size()) return std::nullopt;
    const auto at = static_cast<std::size_t>(top.encoding);
    const std::uint32_t format = r.u8(at);
    const std::uint32_t n = r.u8(at + 1);
    std::array<std::uint32_t, 256> code_gid;
    code_gid.fill(kNone);
    std::size_t p = at + 2;
    if ((format & 0x7F) == 0) {
      // one code per glyph, from glyph 1 on
      for (std::uint32_t i = 0; i < n; ++i) code_gid[r.u8(p + i)] = i + 1;
      p += n;
    } else if ((format & 0x7F) == 1) {
      // ranges of consecutive codes for consecutive glyphs
      std::uint32_t gid = 1;
      for (std::uint32_t i = 0; i < n; ++i, p += 2) {
        const std::uint32_t first = r.u8(p);
        const std::uint32_t left = r.u8(p + 1);
        for (std::uint32_t k = 0; k <= left; ++k, ++gid)
          if (first + k <= 0xFF) code_gid[first + k] = gid;
      }
    } else {
      return std::nullopt;
    }
    if (r.damaged()) return std::nullopt;

    std::vector<std::uint32_t> wanted;
    for (std::uint32_t gid : code_gid)
      if (gid != kNone && gid < glyphs) wanted.push_back(gid);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<std::uint32_t> sids;
    if (!charset_sids(r, top.charset, glyphs, wanted, sids)) return std::nullopt;
    for (std::size_t c = 0; c < 256; ++c) {
      const std::uint32_t gid = code_gid[c];
      if (gid == kNone || gid >= glyphs) continue;
      code_sid[c] = sids[static_cast<std::size_t>(std::lower_bound(wanted.begin(), wanted.end(), gid) - wanted.begin())];
    }

    // supplements: further codes for glyphs named by string ID
    if (format & 0x80) {
      const std::uint32_t sups = r.u8(p);
      for (std::uint32_t i = 0; i < sups; ++i) code_sid[r.u8(p + 1 + 3 * i)] = r.u16(p + 2 + 3 * i);
      if (r.damaged()) return std::nullopt;
    }
  }

  EncodingMap map;
  for (std::size_t c = 0; c < 256; ++c) {
    const std::uint32_t sid = code_sid[c];
    if (sid == kNone) continue;
    std::string_view name;
    if (sid < detail::kCffStandardStringCount) {
      name = detail::kCffStandardStrings[sid];
    } else {
      name = strings.item(sid - static_cast<std::uint32_t>(detail::kCffStandardStringCount));
      if (r.damaged()) return std::nullopt;
    }
    assign_glyph(map, static_cast<std::uint8_t>(c), name);
  }
  return map;
}

}  // namespace vantrel::font
