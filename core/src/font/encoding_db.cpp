/*
 * Builds the single-byte text encodings of simple fonts. base_map builds the Standard, MacRoman,
 * WinAnsi and PDFDoc maps once from the Latin glyph table, and get_encoding copies one of them and
 * applies a /Differences array. apply_differences and assign_glyph change one code at a time
 * through glyph-name lookup, and a font's own glyph names take priority over that lookup.
 */
#include "font/encoding_db.h"

#include "font/glyph_names.h"
#include "font/latin_encoding.h"
#include "font/unicode_map.h"

namespace vantrel::font {

namespace {

bool text_of(std::string_view glyph, std::string& out) { return glyph_text(glyph, out); }

// The four base maps are built once per process and copied out.
const EncodingMap& base_map(int column_index) {
  // The local static is initialised once, even with several threads, and the maps are never freed.
  // The column order 0..3 must match the numbers chosen in get_encoding.
  static const EncodingMap* const* maps = [] {
    static constexpr std::int16_t LatinRow::*kColumns[4] = {&LatinRow::std_code, &LatinRow::mac_code,
                                                            &LatinRow::win_code, &LatinRow::pdf_code};
    auto** out = new const EncodingMap*[4];
    std::string text;
    for (int i = 0; i < 4; ++i) {
      auto* m = new EncodingMap();
      m->reserve(256);
      for (const LatinRow& row : LATIN_ENCODING) {
        // A negative code means the glyph has no code in this column.
        std::int16_t code = row.*kColumns[i];
        if (code >= 0 && text_of(row.name, text)) (*m)[static_cast<std::uint8_t>(code)] = text;
      }
      // Extra codes are applied after the table, so they replace any text the table gave the same
      // code.
      for (const LatinExtraCode& extra : LATIN_EXTRA_CODES) {
        if (extra.column == i && text_of(extra.name, text)) (*m)[static_cast<std::uint8_t>(extra.code)] = text;
      }
      out[i] = m;
    }
    return out;
  }();
  // column_index must be 0..3.
  return *maps[column_index];
}

}  // namespace

EncodingMap EncodingDB::get_encoding(std::string_view name, const std::vector<DiffEntry>* differences) {
  int column = 0;  // StandardEncoding, also for unknown names
  if (name == "MacRomanEncoding") {
    column = 1;
  } else if (name == "WinAnsiEncoding") {
    column = 2;
  } else if (name == "PDFDocEncoding") {
    column = 3;
  }

  // The shared base map is copied, so differences never change it.
  EncodingMap map = base_map(column);
  if (differences != nullptr) apply_differences(map, *differences);
  return map;
}

void EncodingDB::apply_differences(EncodingMap& map, const std::vector<DiffEntry>& differences,
                                   const OwnGlyphNames* own) {
  std::string text;
  unsigned current = 0;
  bool mapping = false;
  for (const DiffEntry& d : differences) {
    // A number sets the next code, and each name after it takes consecutive codes: [39
    // /quotesingle /parenleft] gives 39 and 40. Names that come before any number are skipped.
    if (const auto* c = std::get_if<std::uint8_t>(&d.value)) {
      current = *c;
      mapping = true;
      continue;
    }
    if (!mapping) continue;
    const std::string& name = std::get<std::string>(d.value);
    const char32_t* own_char = nullptr;
    if (own != nullptr) {
      if (auto it = own->find(name); it != own->end()) own_char = &it->second;
    }
    if (own_char != nullptr) {
      text.clear();
      append_utf8(text, static_cast<std::uint32_t>(*own_char));
      map[static_cast<std::uint8_t>(current)] = text;
    } else if (text_of(name, text)) {
      map[static_cast<std::uint8_t>(current)] = text;
    }
    // After code 255, names are ignored until the next number, so current never goes past 255 into
    // the cast.
    if (current == 255) {
      mapping = false;
    } else {
      ++current;
    }
  }
}

// Unlike apply_differences, a name with no known text removes the code's entry.
void assign_glyph(EncodingMap& map, std::uint8_t code, std::string_view name) {
  std::string text;
  if (text_of(name, text)) {
    map.insert_or_assign(code, std::move(text));
  } else {
    map.erase(code);
  }
}

}  // namespace vantrel::font
