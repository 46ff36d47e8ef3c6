// The JSON layout of the CMap and Unicode map data files, read into core
// maps. The JSON parser itself stays inside cmap_json.cpp.
//
// A CMap file is an object whose "CODE2CID" is a code tree: keys are code
// bytes in decimal, values a CID or a further tree for the next byte. A
// Unicode map file holds "CID2UNICHR_H" and/or "CID2UNICHR_V", objects from
// decimal CID to text. Keys are read in ascending byte order, so when two
// keys mean the same number ("7" and "07") the later one wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "font/cmap.h"
#include "font/unicode_map.h"

namespace vantrel::font {

// Bytes after the JSON text that the parser may read; the caller keeps them
// readable (and zero) right behind the text.
inline constexpr std::size_t kJsonPadding = 64;

struct UnicodeMapData {
  UnicodeMap map;
  // What went into `map`, one entry per CID, ascending.
  std::vector<std::pair<std::uint32_t, std::string>> entries;
};

// One data file's JSON value; the parser and its tables stay behind it.
// Failures throw PdfError InvalidArgument whose text() is the whole message.
class CMapJson {
 public:
  // `text` must be followed in memory by kJsonPadding readable bytes.
  // "failed to parse <path_text>: <reason>" for text that is not one JSON
  // value, or that nests deeper than limits::kMaxCMapDataDepth.
  static CMapJson parse(std::string_view text, std::string_view path_text);

  CMapJson(CMapJson&&) noexcept;
  CMapJson& operator=(CMapJson&&) noexcept;
  ~CMapJson();

  // A CMap named `name`: "CMapName" set, vertical from "IS_VERTICAL" when it
  // is a boolean, else from the name; a vertical map also gets "WMode" "1".
  CMap to_cmap(std::string_view name) const;

  // The table for the writing mode asked for ("CID2UNICHR_V" when vertical),
  // as a map whose "CMapName" is `name`.
  UnicodeMapData to_unicode_map(std::string_view name, bool vertical) const;

 private:
  struct Impl;
  explicit CMapJson(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel::font
