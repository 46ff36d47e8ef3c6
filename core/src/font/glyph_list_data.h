// The generated glyph list array (tools/gen_glyph_list.py); read it through
// glyph_names.h.
#pragma once

#include <cstddef>

namespace vantrel::font::detail {

struct GlyphListEntry {
  const char* name;
  char32_t cp;
};

extern const GlyphListEntry kGlyphList[];
extern const std::size_t kGlyphListSize;

}  // namespace vantrel::font::detail
