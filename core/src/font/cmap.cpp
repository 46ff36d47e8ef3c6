/*
 * Stores a table CMap's codes by length: one byte, two bytes keyed by their big-endian value, and
 * any other length by string, plus a list of ranges scanned in order. lookup tries the explicit
 * table of the code's length first and then the ranges. CMapDecoder keeps a cursor over borrowed
 * bytes. In table mode it tries code lengths from 4 down to 1, but only those in a bitmask taken
 * once from code_lengths. The identity kinds use fixed one- or two-byte modes that never touch a
 * table, and DynCMap forwards each question to its active alternative with std::visit.
 */
#include "font/cmap.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace vantrel::font {

namespace {

// Folds the bytes high byte first, so "\x81\x40" gives 0x8140 and an empty view gives 0. Each
// shift pushes earlier bytes out of the 32 bits, so for longer input only the last four bytes
// count.
std::uint32_t be_value(std::string_view b) noexcept {
  std::uint32_t v = 0;
  for (unsigned char c : b) v = (v << 8) | c;
  return v;
}

// Byte strings as unsigned bytes; a prefix sorts first.
int compare_bytes(std::string_view a, std::string_view b) noexcept {
  // Compares the shared prefix byte by byte; if it matches, the shorter string is smaller, so
  // "\x01" against "\x01\x00" gives -1.
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

void CMap::add_code2cid(std::string_view code, std::uint32_t cid) {
  if (code.size() == 1) {
    code1_to_cid[static_cast<std::uint8_t>(code[0])] = cid;
  } else if (code.size() == 2) {
    code2_to_cid[static_cast<std::uint16_t>(be_value(code))] = cid;
  } else {
    // find takes the view directly, so a lookup builds no string. A new key is copied only when it
    // is absent; emplace alone would keep an old CID instead of replacing it.
    auto it = code_to_cid.find(code);
    if (it != code_to_cid.end()) {
      it->second = cid;
    } else {
      code_to_cid.emplace(std::string(code), cid);
    }
  }
}

void CMap::add_cid_range(std::string_view start, std::string_view end, std::uint32_t cid_start) {
  // Ranges are appended without merging or deduplication; lookup takes the first range that
  // matches, so on overlap the earlier one wins.
  ranges.push_back(CidRange{std::string(start), std::string(end), cid_start});
}

const std::string* CMap::name() const {
  auto it = attrs.find("CMapName");
  return it == attrs.end() ? nullptr : &it->second;
}

std::vector<std::tuple<std::string, std::string, std::uint32_t>> CMap::range_entries() const {
  std::vector<std::tuple<std::string, std::string, std::uint32_t>> out;
  out.reserve(ranges.size());
  for (const auto& r : ranges) out.emplace_back(r.start, r.end, r.cid_start);
  return out;
}

std::vector<std::pair<std::string, std::uint32_t>> CMap::explicit_mappings() const {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  out.reserve(code1_to_cid.size() + code2_to_cid.size() + code_to_cid.size());
  // Iteration follows the unordered maps, so the order within each group is unspecified.
  for (const auto& [c, cid] : code1_to_cid) out.emplace_back(std::string(1, static_cast<char>(c)), cid);
  for (const auto& [c, cid] : code2_to_cid) {
    // The inverse of the key built in add_code2cid: 0x8140 becomes "\x81\x40".
    std::string b{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    out.emplace_back(std::move(b), cid);
  }
  for (const auto& [c, cid] : code_to_cid) out.emplace_back(c, cid);
  return out;
}

bool CMap::lookup(std::string_view code, std::uint32_t& cid) const noexcept {
  const std::size_t l = code.size();
  if (l == 1) {
    // The empty check skips hashing when no code of this length was ever added.
    if (!code1_to_cid.empty()) {
      auto it = code1_to_cid.find(static_cast<std::uint8_t>(code[0]));
      if (it != code1_to_cid.end()) {
        cid = it->second;
        return true;
      }
    }
  } else if (l == 2) {
    if (!code2_to_cid.empty()) {
      auto it = code2_to_cid.find(static_cast<std::uint16_t>(be_value(code)));
      if (it != code2_to_cid.end()) {
        cid = it->second;
        return true;
      }
    }
  } else if (!code_to_cid.empty()) {
    auto it = code_to_cid.find(code);
    if (it != code_to_cid.end()) {
      cid = it->second;
      return true;
    }
  }
  // Computed once for every range; only ranges whose start has the code's length are compared.
  const std::uint32_t value = be_value(code);
  for (const auto& r : ranges) {
    if (r.start.size() != l) continue;
    const std::uint32_t start = be_value(r.start);
    // Equal lengths compare like their big-endian values.
    const bool below_end = r.end.size() == l ? value <= be_value(r.end) : compare_bytes(code, r.end) <= 0;
    if (start <= value && below_end) {
      // With start 0x8140, cid_start 100 and code 0x8145, the CID is 105.
      cid = r.cid_start + (value - start);  // wraps modulo 2^32 by design
      return true;
    }
  }
  return false;
}

bool CMap::maps_anything() const noexcept {
  return !code1_to_cid.empty() || !code2_to_cid.empty() || !code_to_cid.empty() || !ranges.empty();
}

// Bit 0 is never set. Any entry in code_to_cid sets bits 3 and 4, whatever its key lengths are,
// because the decoder only tries lengths 1..4. Range starts outside 1..4 set nothing. Example:
// one-byte entries plus a two-byte range give 0b110 = 6.
unsigned CMap::code_lengths() const noexcept {
  unsigned lengths = 0;
  if (!code1_to_cid.empty()) lengths |= 1u << 1;
  if (!code2_to_cid.empty()) lengths |= 1u << 2;
  if (!code_to_cid.empty()) lengths |= (1u << 3) | (1u << 4);
  for (const CidRange& r : ranges) {
    if (r.start.size() >= 1 && r.start.size() <= 4) lengths |= 1u << r.start.size();
  }
  return lengths;
}

CMapDecoder::CMapDecoder(const CMap* cmap, std::string_view data, Mode mode) noexcept
    : cmap_(cmap), data_(data), mode_(mode) {
  // Only table mode reads the map. The identity kinds pass nullptr and leave lengths_ at 0, so
  // cmap must be non-null in table mode.
  if (mode_ == Mode::Table) lengths_ = cmap_->code_lengths();
}

CMapDecoder::CMapDecoder(const CodeRangeCMap* cmap, std::string_view data) noexcept
    : ranged_(cmap), data_(data), mode_(Mode::Table), lengths_(cmap->code_lengths()) {}

// ranged_ is set only by the CodeRangeCMap constructor; otherwise the plain table answers.
bool CMapDecoder::find(std::string_view code, std::uint32_t& cid) const noexcept {
  return ranged_ ? ranged_->lookup(code, cid) : cmap_->lookup(code, cid);
}

template <class Matched>
bool CMapDecoder::next_in_table(std::uint32_t& cid, Matched&& matched) noexcept {
  // At pos_ the first length that finds a code wins, so the longest match is taken. If no length
  // matches, one byte is skipped and the next position is tried. At the end pos_ equals size, so
  // later calls also return false.
  const std::size_t size = data_.size();
  while (pos_ < size) {
    std::size_t n = std::min<std::size_t>(4, size - pos_);
    for (std::size_t l = n; l >= 1; --l) {
      if ((lengths_ & (1u << l)) == 0) continue;
      if (find(data_.substr(pos_, l), cid)) {
        // matched runs before pos_ advances, so a callback can still slice the code at pos_.
        matched(l);
        pos_ += l;
        return true;
      }
    }
    ++pos_;
  }
  return false;
}

bool CMapDecoder::next(std::uint32_t& cid) noexcept {
  const std::size_t size = data_.size();
  switch (mode_) {
    case Mode::OneByte:
      if (pos_ >= size) return false;
      cid = static_cast<unsigned char>(data_[pos_++]);
      return true;
    case Mode::TwoByte:
      // Remaining bytes are computed without underflow. A final odd byte is never returned, and
      // pos_ jumps to the end so it is not retried.
      if (size - std::min(pos_, size) < 2) {
        pos_ = size;
        return false;
      }
      // Big-endian pair: "\x00\x41" gives CID 65.
      cid = (std::uint32_t{static_cast<unsigned char>(data_[pos_])} << 8) |
            static_cast<unsigned char>(data_[pos_ + 1]);
      pos_ += 2;
      return true;
    case Mode::Table:
      break;
  }
  return next_in_table(cid, [](std::size_t) {});
}

bool CMapDecoder::next(std::uint32_t& cid, std::string_view& code) noexcept {
  // In table mode the code is sliced in the callback. Otherwise next has already advanced, so the
  // code is the len bytes just behind pos_.
  if (mode_ == Mode::Table) return next_in_table(cid, [&](std::size_t l) { code = data_.substr(pos_, l); });
  if (!next(cid)) return false;
  const std::size_t len = mode_ == Mode::TwoByte ? 2 : 1;
  code = data_.substr(pos_ - len, len);
  return true;
}

void CMapDecoder::drain(std::vector<std::uint32_t>& out) {
  std::uint32_t cid;
  while (next(cid)) out.push_back(cid);
}

CMapDecoder DynCMap::decode(std::string_view data) const noexcept {
  return std::visit([data](const auto& m) { return m.decode(data); }, value);
}

std::vector<std::uint32_t> DynCMap::decode_all(std::string_view data) const {
  std::vector<std::uint32_t> out;
  if (std::holds_alternative<IdentityCMap>(value)) {
    // Identity gives exactly one CID per two bytes. Every other mode consumes at least one byte
    // per CID, so data.size() is an upper bound.
    out.reserve(data.size() / 2);
  } else {
    out.reserve(data.size());
  }
  decode(data).drain(out);
  return out;
}

bool DynCMap::is_vertical() const noexcept {
  return std::visit([](const auto& m) { return m.is_vertical(); }, value);
}

bool SharedCodeRangeCMap::is_vertical() const noexcept { return map->is_vertical(); }

bool DynCMap::lookup(std::string_view code, std::uint32_t& cid) const noexcept {
  return std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        // Identity kinds accept only codes of their fixed width, and the code's value is the CID.
        if constexpr (std::is_same_v<M, IdentityCMap>) {
          if (code.size() != 2) return false;
          cid = be_value(code);
          return true;
        } else if constexpr (std::is_same_v<M, IdentityCMapByte>) {
          if (code.size() != 1) return false;
          cid = be_value(code);
          return true;
        } else if constexpr (std::is_same_v<M, CMap>) {
          return m.lookup(code, cid);
        } else {
          // Both PredefinedCMap and SharedCodeRangeCMap hold a pointer-like map with its own
          // lookup.
          return m.map->lookup(code, cid);
        }
      },
      value);
}

unsigned DynCMap::code_lengths() const noexcept {
  return std::visit(
      [](const auto& m) -> unsigned {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, IdentityCMap>) {
          return 1u << 2;
        } else if constexpr (std::is_same_v<M, IdentityCMapByte>) {
          return 1u << 1;
        } else if constexpr (std::is_same_v<M, CMap>) {
          return m.code_lengths();
        } else {
          return m.map->code_lengths();
        }
      },
      value);
}

bool DynCMap::maps_anything() const noexcept {
  return std::visit(
      [](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, IdentityCMap> || std::is_same_v<M, IdentityCMapByte>) {
          return true;
        } else if constexpr (std::is_same_v<M, CMap>) {
          return m.maps_anything();
        } else if constexpr (std::is_same_v<M, PredefinedCMap>) {
          return m.map->maps_anything();
        } else {
          return m.map->maps_anything();
        }
      },
      value);
}

// lengths_ reads codes_ and base_ after they have been moved in. This relies on lengths_ being
// declared after them. The union lets a decode try lengths that either the ranges or the base can
// match.
CodeRangeCMap::CodeRangeCMap(CodeRanges codes, DynCMap base, std::optional<std::string> name, bool vertical)
    : codes_(std::move(codes)),
      base_(std::move(base)),
      name_(std::move(name)),
      vertical_(vertical),
      lengths_(codes_.lengths() | base_.code_lengths()) {
  // The raw pointer stays valid because base_ keeps the shared_ptr alive.
  if (const auto* shared = std::get_if<SharedCodeRangeCMap>(&base_.value)) used_ = shared->map.get();
}

std::size_t CodeRangeCMap::bytes() const noexcept {
  std::size_t n = sizeof(CodeRangeCMap) + codes_.bytes() + (name_ ? name_->size() : 0);
  // Each entry or range of an owned table base is counted at a flat 64 bytes; identity bases add
  // nothing.
  if (const CMap* m = std::get_if<CMap>(&base_.value))
    n += 64 * (m->code1_to_cid.size() + m->code2_to_cid.size() + m->code_to_cid.size() + m->ranges.size());
  return n;
}

CMap CodeRangeCMap::to_cmap() const {
  CMap out;
  if (name_) out.attrs.emplace("CMapName", *name_);
  out.set_vertical(vertical_);
  const auto code_of = [](std::size_t length, std::uint32_t value) {
    std::string b(length, '\0');
    // Writes the value big-endian into length bytes, filled from the last byte: length 2 with
    // 0x8140 gives "\x81\x40".
    for (std::size_t i = length; i-- > 0; value >>= 8) b[i] = static_cast<char>(value & 0xFF);
    return b;
  };
  codes_.for_each([&](std::size_t length, const CodeRanges::Range& r) {
    if (r.first == r.last) {
      out.add_code2cid(code_of(length, r.first), r.cid);
    } else {
      out.add_cid_range(code_of(length, r.first), code_of(length, r.last), r.cid);
    }
  });
  std::uint32_t unused;
  const auto add_base = [&](const CMap& base) {
    for (const auto& [code, cid] : base.explicit_mappings())
      if (!codes_.lookup(code, unused)) out.add_code2cid(code, cid);
    out.ranges.insert(out.ranges.end(), base.ranges.begin(), base.ranges.end());
  };
  if (const CMap* m = std::get_if<CMap>(&base_.value)) {
    add_base(*m);
  } else if (const PredefinedCMap* p = std::get_if<PredefinedCMap>(&base_.value)) {
    add_base(*p->map);
  } else if (const SharedCodeRangeCMap* shared = std::get_if<SharedCodeRangeCMap>(&base_.value)) {
    // A shared base is flattened first through its own to_cmap.
    add_base(shared->map->to_cmap());
  } else if (std::holds_alternative<IdentityCMap>(base_.value)) {
    // A single range 0000..FFFF starting at CID 0 gives every two-byte code its own value, as
    // IdentityCMap does.
    out.add_cid_range(std::string_view("\0\0", 2), "\xFF\xFF", 0);
  } else if (std::holds_alternative<IdentityCMapByte>(base_.value)) {
    out.add_cid_range(std::string_view("\0", 1), "\xFF", 0);
  }
  return out;
}

bool CMapDB::is_vertical(std::string_view name) noexcept {
  return !name.empty() && name.back() == 'V';
}

bool CMapDB::is_identity_cmap(std::string_view name) noexcept {
  return name == "Identity-H" || name == "Identity-V" || name == "DLIdent-H" || name == "DLIdent-V";
}

bool CMapDB::is_identity_cmap_byte(std::string_view name) noexcept {
  return name == "OneByteIdentityH" || name == "OneByteIdentityV";
}

bool CMapDB::is_cjk_2byte_cmap(std::string_view name) noexcept {
  static constexpr std::array<std::string_view, 26> kNames = {
      "H",              "V",              "UniJIS-UTF16-H", "UniJIS-UTF16-V", "UniJIS-UCS2-H",
      "UniJIS-UCS2-V",  "90ms-RKSJ-H",    "90ms-RKSJ-V",    "90pv-RKSJ-H",    "90pv-RKSJ-V",
      "EUC-H",          "EUC-V",          "GBK-EUC-H",      "GBK-EUC-V",      "UniGB-UTF16-H",
      "UniGB-UTF16-V",  "UniGB-UCS2-H",   "UniGB-UCS2-V",   "B5pc-H",         "B5pc-V",
      "UniCNS-UTF16-H", "UniCNS-UTF16-V", "UniKS-UTF16-H",  "UniKS-UTF16-V",  "KSCms-UHC-H",
      "KSCms-UHC-V",
  };
  for (std::string_view n : kNames) {
    if (n.size() == name.size() && n == name) return true;
  }
  return false;
}

}  // namespace vantrel::font
