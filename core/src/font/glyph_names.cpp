#include "font/glyph_names.h"

#include <optional>

#include "error/error.h"
#include "error/input_limits.h"
#include "font/glyph_list_data.h"
#include "font/unicode_map.h"

namespace vantrel::font {

namespace {

bool is_hex(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::uint32_t hex_value(std::string_view s) noexcept {
  std::uint32_t v = 0;
  for (char c : s) {
    std::uint32_t d = c <= '9' ? static_cast<std::uint32_t>(c - '0')
                               : static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
    v = (v << 4) | d;
  }
  return v;
}

bool all_hex(std::string_view s) noexcept {
  for (char c : s) {
    if (!is_hex(c)) return false;
  }
  return true;
}

// Why a name converts to nothing: the component no rule knows, or the value
// of a "uXXXX" form that is no Unicode scalar.
struct Miss {
  std::string_view component;
  std::optional<std::uint32_t> invalid;
};

// The text of one "_"-separated component of a glyph name appended to
// `out`; false when no rule converts it, with the reason in `why` if given.
bool append_component(std::string& out, std::string_view comp, Miss* why) {
  const bool starts_uni = comp.size() >= 3 && (comp[0] | 0x20) == 'u' && (comp[1] | 0x20) == 'n' &&
                          (comp[2] | 0x20) == 'i';
  if (starts_uni) {
    std::string_view digits = comp.substr(3);
    if (comp.size() > 6 && digits.size() % 4 == 0 && all_hex(digits)) {
      const std::size_t mark = out.size();
      for (std::size_t i = 0; i < digits.size(); i += 4) {
        std::uint32_t cp = hex_value(digits.substr(i, 4));
        if (cp >= 0xD800 && cp <= 0xDFFF) {
          out.resize(mark);
          if (why) *why = Miss{comp, std::nullopt};
          return false;
        }
        append_utf8(out, cp);
      }
      return true;
    }
  } else if (!comp.empty() && (comp[0] | 0x20) == 'u' && comp.size() >= 5 && comp.size() <= 7 &&
             all_hex(comp.substr(1))) {
    std::uint32_t cp = hex_value(comp.substr(1));
    if (!is_unicode_scalar(cp)) {
      if (why) *why = Miss{comp, cp};
      return false;
    }
    append_utf8(out, cp);
    return true;
  }
  const GlyphMap& glyphs = GLYPH_TO_CHAR();
  auto it = glyphs.find(comp);
  if (it == glyphs.end()) {
    if (why) *why = Miss{comp, std::nullopt};
    return false;
  }
  append_utf8(out, it->second);
  return true;
}

// The whole name's text in `out` (replaced); false when some part of it
// converts to nothing.
bool convert(std::string_view name, std::string& out, Miss* why) {
  out.clear();
  std::string_view base = name.substr(0, name.find('.'));
  if (base.empty() || base == "notdef") {
    if (why) *why = Miss{base, std::nullopt};
    return false;
  }
  while (out.size() <= limits::kMaxCodeTextBytes) {
    std::size_t us = base.find('_');
    if (!append_component(out, base.substr(0, us), why)) return false;
    if (us == std::string_view::npos) break;
    base.remove_prefix(us + 1);
  }
  cap_code_text(out);
  return true;
}

}  // namespace

const GlyphMap& GLYPH_TO_CHAR() {
  static const GlyphMap* map = [] {
    auto* m = new GlyphMap();
    m->reserve(4500);
    for (std::size_t i = 0; i < detail::kGlyphListSize; ++i) {
      (*m)[detail::kGlyphList[i].name] = detail::kGlyphList[i].cp;
    }
    return m;
  }();
  return *map;
}

std::string name2unicode(std::string_view name) {
  std::string out;
  Miss why;
  if (convert(name, out, &why)) return out;
  if (why.invalid) throw PdfError::invalid_unicode(*why.invalid);
  throw PdfError::unknown_glyph(std::string(why.component));
}

bool glyph_text(std::string_view name, std::string& out) { return convert(name, out, nullptr); }

}  // namespace vantrel::font
