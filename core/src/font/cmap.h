// Code-to-CID maps: how the bytes of a shown string split into character
// codes and which CID each code names. A font holds one of the three kinds
// through DynCMap; CMapDB answers the questions asked of a CMap's name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "font/code_ranges.h"
#include "model/hash.h"

namespace vantrel::font {

// A span of codes start..end (byte strings compared lexicographically) whose
// CIDs count up from cid_start. Only codes as long as `start` can match.
struct CidRange {
  std::string start;
  std::string end;
  std::uint32_t cid_start = 0;
};

class CMap;
class CodeRangeCMap;

// Iterates the CIDs of one byte string under any of the map kinds.
// Borrows both the map and the bytes; lives for one decode.
class CMapDecoder {
 public:
  enum class Mode : std::uint8_t { Table, TwoByte, OneByte };

  CMapDecoder(const CMap* cmap, std::string_view data, Mode mode = Mode::Table) noexcept;
  CMapDecoder(const CodeRangeCMap* cmap, std::string_view data) noexcept;

  // Stores the next CID and returns true, or returns false at the end.
  bool next(std::uint32_t& cid) noexcept;

  // Decodes everything that is left, appending to `out`.
  void drain(std::vector<std::uint32_t>& out);

  // The same, also storing the bytes of the code read into `code`.
  bool next(std::uint32_t& cid, std::string_view& code) noexcept;

 private:
  // The table's reading of the next code; `matched` is told the length of
  // each code found.
  template <class Matched>
  bool next_in_table(std::uint32_t& cid, Matched&& matched) noexcept;
  bool find(std::string_view code, std::uint32_t& cid) const noexcept;

  const CMap* cmap_ = nullptr;
  const CodeRangeCMap* ranged_ = nullptr;
  std::string_view data_;
  std::size_t pos_ = 0;
  Mode mode_;
  // Bit l set when some table entry or range can match a code of l bytes;
  // the other lengths are not tried.
  unsigned lengths_ = 0;
};

class CMap {
 public:
  using Code2Map = std::unordered_map<std::uint16_t, std::uint32_t>;
  using Code1Map = std::unordered_map<std::uint8_t, std::uint32_t>;
  using CodeNMap =
      std::unordered_map<std::string, std::uint32_t, model::SeededHash, std::equal_to<>>;

  std::map<std::string, std::string, std::less<>> attrs;
  bool vertical = false;
  Code1Map code1_to_cid;
  Code2Map code2_to_cid;
  CodeNMap code_to_cid;
  std::vector<CidRange> ranges;

  CMap() = default;

  // One byte -> code1_to_cid, two bytes -> code2_to_cid (big-endian key),
  // any other length (empty included) -> code_to_cid. Replaces an old entry.
  void add_code2cid(std::string_view code, std::uint32_t cid);
  void add_cid_range(std::string_view start, std::string_view end, std::uint32_t cid_start);
  void set_vertical(bool v) noexcept { vertical = v; }

  // The "CMapName" attribute, or nullptr.
  const std::string* name() const;

  std::vector<std::tuple<std::string, std::string, std::uint32_t>> range_entries() const;
  // One-byte codes, then two-byte codes (high byte first), then the rest;
  // inside a group in the table's own order.
  std::vector<std::pair<std::string, std::uint32_t>> explicit_mappings() const;

  // Longest code first (4 bytes down to 1); at one length an explicit code
  // beats a range; a byte that starts no code is skipped.
  CMapDecoder decode(std::string_view data) const noexcept { return CMapDecoder(this, data); }
  bool is_vertical() const noexcept { return vertical; }

  // The CID of one code of exactly code.size() bytes (1..4), if any.
  bool lookup(std::string_view code, std::uint32_t& cid) const noexcept;
  // Bit l set when some entry or range can match a code of l bytes.
  unsigned code_lengths() const noexcept;
  // Whether the map has any entry or range at all.
  bool maps_anything() const noexcept;
};

// Every two bytes, big-endian, are the CID; a final odd byte is dropped.
struct IdentityCMap {
  bool vertical = false;
  CMapDecoder decode(std::string_view data) const noexcept {
    return CMapDecoder(nullptr, data, CMapDecoder::Mode::TwoByte);
  }
  bool is_vertical() const noexcept { return vertical; }
};

// Every byte is the CID.
struct IdentityCMapByte {
  bool vertical = false;
  CMapDecoder decode(std::string_view data) const noexcept {
    return CMapDecoder(nullptr, data, CMapDecoder::Mode::OneByte);
  }
  bool is_vertical() const noexcept { return vertical; }
};

// A predefined CMap read from its data file, shared by every font that
// names it; the table lives as long as the process.
struct PredefinedCMap {
  const CMap* map = nullptr;
  CMapDecoder decode(std::string_view data) const noexcept { return CMapDecoder(map, data); }
  bool is_vertical() const noexcept { return map->is_vertical(); }
};

// An embedded CMap read into ranges (CodeRangeCMap), shared read-only by
// every font naming its stream.
struct SharedCodeRangeCMap {
  std::shared_ptr<const CodeRangeCMap> map;
  CMapDecoder decode(std::string_view data) const noexcept { return CMapDecoder(map.get(), data); }
  bool is_vertical() const noexcept;
};

// The code-to-CID map a font record holds.
struct DynCMap {
  std::variant<CMap, IdentityCMap, IdentityCMapByte, PredefinedCMap, SharedCodeRangeCMap> value;

  DynCMap() = default;
  DynCMap(CMap m) : value(std::move(m)) {}
  DynCMap(IdentityCMap m) : value(m) {}
  DynCMap(IdentityCMapByte m) : value(m) {}
  DynCMap(PredefinedCMap m) : value(m) {}
  DynCMap(SharedCodeRangeCMap m) : value(std::move(m)) {}

  CMapDecoder decode(std::string_view data) const noexcept;
  std::vector<std::uint32_t> decode_all(std::string_view data) const;
  bool is_vertical() const noexcept;

  // The CID of one code of exactly code.size() bytes, as a decode would
  // find it among codes of that length.
  bool lookup(std::string_view code, std::uint32_t& cid) const noexcept;
  // Bit l set when some code of l bytes can map.
  unsigned code_lengths() const noexcept;
  // Whether any code maps at all.
  bool maps_anything() const noexcept;
};

// A composite font's map from an embedded CMap stream: its ranges, then,
// for a code they do not hold, what the CMap it uses maps (by name, or the
// shared reading of a stream it uses).
class CodeRangeCMap {
 public:
  CodeRangeCMap(CodeRanges codes, DynCMap base, std::optional<std::string> name, bool vertical);

  bool lookup(std::string_view code, std::uint32_t& cid) const noexcept {
    if (codes_.lookup(code, cid)) return true;
    return used_ ? used_->lookup(code, cid) : base_.lookup(code, cid);
  }
  unsigned code_lengths() const noexcept { return lengths_; }
  bool maps_anything() const noexcept { return !codes_.empty() || base_.maps_anything(); }
  bool is_vertical() const noexcept { return vertical_; }
  const std::optional<std::string>& name() const noexcept { return name_; }
  const CodeRanges& codes() const noexcept { return codes_; }
  const DynCMap& base() const noexcept { return base_; }
  // Estimated bytes held (a predefined base is the process's and a shared
  // one its own: neither is counted).
  std::size_t bytes() const noexcept;
  // The same map as a table CMap: a range of one code as an explicit code,
  // the base's explicit codes where no range holds them, its ranges last.
  CMap to_cmap() const;

 private:
  CodeRanges codes_;
  DynCMap base_;
  // The base when it is another stream's reading: looked up directly, a
  // code the font's own ranges miss costs no dispatch on the base's kind.
  const CodeRangeCMap* used_ = nullptr;
  std::optional<std::string> name_;
  bool vertical_ = false;
  unsigned lengths_ = 0;
};

// Tests on CMap names (exact, case-sensitive).
struct CMapDB {
  // The last character is "V" (false for the empty name).
  static bool is_vertical(std::string_view name) noexcept;
  // Identity-H/V and DLIdent-H/V.
  static bool is_identity_cmap(std::string_view name) noexcept;
  // OneByteIdentityH/V.
  static bool is_identity_cmap_byte(std::string_view name) noexcept;
  // The predefined CJK CMaps whose codes are all two bytes long.
  static bool is_cjk_2byte_cmap(std::string_view name) noexcept;
};

}  // namespace vantrel::font
