// Reading the character map of an embedded TrueType font program: which
// character code each glyph stands for, as a UnicodeMap keyed by glyph index.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "font/unicode_map.h"
#include "model/hash.h"

namespace vantrel::font {

// The reader's own failure; font construction drops it and goes on without
// the map.
class TrueTypeFontError : public std::exception {
 public:
  // InvalidFormat names format problems; this reader meets none it cannot
  // read around, so it never makes one.
  enum class Kind : std::uint8_t { CMapNotFound, IoError, InvalidFormat };

  static TrueTypeFontError cmap_not_found();
  // A read ran past the end of the font data.
  static TrueTypeFontError io_error();

  Kind kind() const noexcept { return kind_; }
  const char* what() const noexcept override { return display_.c_str(); }

 private:
  TrueTypeFontError(Kind k, std::string display) : kind_(k), display_(std::move(display)) {}
  Kind kind_;
  std::string display_;
};

// The table directory of a font program; borrows the bytes.
class TrueTypeFont {
 public:
  struct TableEntry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  // Reads the table directory; throws TrueTypeFontError (IoError) when the
  // data is shorter than its header.
  explicit TrueTypeFont(std::string_view data);

  // Reads the 'cmap' table: every (0, *), (3, 1) and (3, 10) subtable of
  // format 0, 2 or 4, merged in record order, a later one overwriting codes.
  UnicodeMap create_unicode_map() const;

  const std::unordered_map<std::uint32_t, TableEntry, model::SeededIntHash>& tables() const noexcept { return tables_; }

 private:
  std::string_view data_;
  std::unordered_map<std::uint32_t, TableEntry, model::SeededIntHash> tables_;  // keyed by the big-endian tag
};

// Glyph index -> the text of a character code mapped to it. Throws
// TrueTypeFontError: CMapNotFound when the font has no usable character map,
// IoError when a read runs past the end of the data.
UnicodeMap create_unicode_map_from_ttf(std::string_view data);
// The same for font construction: a successful read is kept even when
// empty; every failure gives nothing.
std::optional<UnicodeMap> read_unicode_map_from_ttf(std::string_view data);

}  // namespace vantrel::font
