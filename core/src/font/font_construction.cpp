// Building a PDFCIDFont from a font dictionary. Every missing or malformed
// entry falls back to a fixed default, so construction never fails. A value
// given by reference is read as the value in place would be when the caller
// hands in a resolver; without one it reads as absent.
#include "font/pdf_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "error/input_limits.h"
#include "font/cid_widths.h"
#include "font/predefined_cmaps.h"
#include "font/simple_encoding.h"
#include "font/tounicode.h"
#include "font/truetype_cmap.h"
#include "font/value_reader.h"
#include "utils/text.h"

namespace vantrel::font {
namespace {

using model::Dict;
using model::PDFObject;
using utils::utf8_lossy;
using utils::valid_utf8;

// Unicode White_Space characters, as UTF-8, for trimming.
std::size_t white_space_prefix(std::string_view s, bool from_end) {
  static const char* const kSpaces[] = {
      "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
      "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
      "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
      "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
      "\xE3\x80\x80"};
  for (const char* sp : kSpaces) {
    std::string_view w(sp);
    if (from_end ? s.ends_with(w) : s.starts_with(w)) return w.size();
  }
  return 0;
}

std::string trim_unicode(std::string s) {
  std::string_view v(s);
  while (std::size_t n = white_space_prefix(v, false)) v.remove_prefix(n);
  while (std::size_t n = white_space_prefix(v, true)) v.remove_suffix(n);
  return std::string(v);
}

// The name's text, or a string's bytes when they are valid UTF-8.
std::optional<std::string> text_of_name_or_string(const ValueReader& r, const PDFObject* o) {
  o = r.value(o);
  if (o == nullptr) return std::nullopt;
  if (const auto* n = o->if_name()) return *n;
  if (const auto* s = o->if_string(); s && valid_utf8(*s)) return *s;
  return std::nullopt;
}

// The entry `key` that a font reads from its own dictionary: a Type0 font's
// (`composite`) where it has one, else its descendant's (`font_dict`); only
// /Encoding and /ToUnicode are read so.
const PDFObject* own_entry(const Dict& font_dict, const Dict* composite, std::string_view key,
                           const ValueReader& r) {
  if (composite && composite->find(key) != composite->end()) return r.get(*composite, key);
  return r.get(font_dict, key);
}

// Only a composite font's codes go through a CMap, so only its /Encoding is
// looked up among the data files.
DynCMap get_cmap_from_spec(const Dict& font_dict, const Dict* composite, bool is_type0, const ValueReader& r) {
  const PDFObject* enc = own_entry(font_dict, composite, "Encoding", r);
  if (enc != nullptr) {
    if (const auto* n = enc->if_name()) return named_cmap(*n, is_type0);
    if (const auto* st = enc->if_stream()) {
      if (auto name = text_of_name_or_string(r, r.get(st->attrs, "CMapName"))) return named_cmap(*name, is_type0);
    }
  }
  return CMap{};
}

std::optional<std::string> get_cidcoding(const Dict& font_dict, const ValueReader& r) {
  const Dict* d = r.dict(r.get(font_dict, "CIDSystemInfo"));
  if (d == nullptr) return std::nullopt;
  const PDFObject* reg = r.get(*d, "Registry");
  const PDFObject* ord = r.get(*d, "Ordering");
  const auto* rs = reg ? reg->if_string() : nullptr;
  const auto* os = ord ? ord->if_string() : nullptr;
  if (rs == nullptr || os == nullptr) return std::nullopt;
  return trim_unicode(utf8_lossy(*rs)) + "-" + trim_unicode(utf8_lossy(*os));
}

// `from_tounicode`: set when the map is the font's ToUnicode stream, whose
// keys are character codes.
std::optional<DynUnicodeMap> get_unicode_map(const Dict& font_dict, const Dict* composite,
                                             const ToUnicodeSource& tounicode,
                                             const TrueTypeProgram& ttf_data,
                                             const std::optional<std::string>& coding, bool is_type0,
                                             bool vertical, const ValueReader& r, bool& from_tounicode) {
  from_tounicode = true;
  if (const SharedUnicodeMapPtr& parsed = tounicode.parsed()) {
    if (!parsed->is_empty()) return DynUnicodeMap(SharedUnicodeMap{parsed});
  } else if (const auto& data = tounicode.data(); data && !data->empty()) {
    UnicodeMap m = parse_tounicode_cmap(*data);
    if (!m.is_empty()) return DynUnicodeMap(std::move(m));
  }
  from_tounicode = false;
  if (const PDFObject* tu = own_entry(font_dict, composite, "ToUnicode", r)) {
    if (const auto* n = tu->if_name(); n && n->find("Identity") != std::string::npos)
      return DynUnicodeMap(IdentityUnicodeMap{});
  }
  if (coding && (*coding == "Adobe-Identity" || *coding == "Adobe-UCS")) {
    if (ttf_data.gives_map()) {
      if (SharedUnicodeMapPtr m = ttf_data.map()) return DynUnicodeMap(SharedUnicodeMap{std::move(m)});
    } else if (const auto ttf = ttf_data.get()) {
      if (auto m = read_unicode_map_from_ttf(*ttf)) return DynUnicodeMap(std::move(*m));
    }
  }
  // Simple fonts have their encodings; only composite fonts use the tables.
  if (coding && is_type0) {
    if (const UnicodeMap* m = collection_unicode_map(*coding, vertical)) return DynUnicodeMap(CollectionUnicodeMap{m});
  }
  // Without the collection's data file, the small built-in table.
  if (coding && *coding == "Adobe-Japan1") return DynUnicodeMap(create_jis_unicode_map());
  return std::nullopt;
}

// /W, else /Widths from FirstChar; what `parts` has read of either is
// taken as it is.
SharedWidths parse_widths(const Dict& font_dict, const ValueReader& r, const FontParts& parts) {
  SharedWidths w = parts.w;
  if (!w) {
    if (const model::Array* arr = r.array(r.get(font_dict, "W")))
      w = std::make_shared<const FontWidthMap>(read_cid_widths(*arr, r.resolver()));
  }
  if (w && !w->empty()) return w;
  if (parts.widths) return parts.widths;
  const model::Array* arr = r.array(r.get(font_dict, "Widths"));
  if (arr == nullptr) return nullptr;
  const std::int64_t first = r.integer(r.get(font_dict, "FirstChar")).value_or(0);
  const std::size_t limit = simple_widths_limit(first, r.integer(r.get(font_dict, "LastChar")));
  return std::make_shared<const FontWidthMap>(read_simple_widths(*arr, first, limit, r.resolver()));
}

// The DW2 element at `index` when DW2 is an array of at least two elements
// and that element is a number.
std::optional<double> dw2_element(const Dict& font_dict, std::size_t index, const ValueReader& r) {
  const model::Array* arr = r.array(r.get(font_dict, "DW2"));
  if (arr == nullptr || arr->size() < 2) return std::nullopt;
  return r.number(&(*arr)[index]);
}

// A Type 3 font's widths and metrics are in its own glyph space, which its
// /FontMatrix maps to text space: the width (a horizontal displacement) by
// the matrix's a, a descent (a height) by its d. Every other font's are
// thousandths of the text size. Nothing when the font is not Type 3 or its
// matrix is not six finite numbers, leaving the thousandths.
struct GlyphSpaceScale {
  double h = 0.0;
  double v = 0.0;
};

std::optional<GlyphSpaceScale> type3_scale(const Dict& font_dict, const ValueReader& r) {
  const std::string* n = r.name(r.get(font_dict, "Subtype"));
  if (n == nullptr || *n != "Type3") return std::nullopt;
  const model::Array* m = r.array(r.get(font_dict, "FontMatrix"));
  if (m == nullptr || m->size() != 6) return std::nullopt;
  double v[6];
  for (std::size_t i = 0; i < 6; ++i) {
    auto e = r.number(&(*m)[i]);
    if (!e || !std::isfinite(*e)) return std::nullopt;
    v[i] = *e;
  }
  return GlyphSpaceScale{v[0], v[3]};
}

// Simple fonts have no DW: a code their Widths leave out advances by the
// descriptor's MissingWidth, else not at all. Composite fonts (and a
// dictionary naming no simple subtype) keep DW, else a full em.
bool is_simple_subtype(const Dict& font_dict, const ValueReader& r) {
  const std::string* n = r.name(r.get(font_dict, "Subtype"));
  return n && (*n == "Type1" || *n == "MMType1" || *n == "TrueType" || *n == "Type3");
}

double horizontal_default_width(const Dict& font_dict, bool is_type0, const ValueReader& r) {
  if (is_type0 || !is_simple_subtype(font_dict, r)) return r.number(r.get(font_dict, "DW")).value_or(1000.0);
  const Dict* d = r.dict(r.get(font_dict, "FontDescriptor"));
  return (d ? r.number(r.get(*d, "MissingWidth")) : std::nullopt).value_or(0.0);
}

double get_descent_from_descriptor(const Dict& font_dict, const std::optional<GlyphSpaceScale>& scale,
                                   const ValueReader& r) {
  if (const Dict* d = r.dict(r.get(font_dict, "FontDescriptor"))) {
    // Dividing by glyph units per text unit gives the usual 0.001 matrix
    // exactly the thousandths of every other font.
    if (auto v = r.number(r.get(*d, "Descent"))) return scale ? *v / (1.0 / scale->v) : *v / 1000.0;
  }
  return -0.25;
}

}  // namespace

PDFCIDFont PDFCIDFont::new_with_ttf_and_cid2unicode(const Dict& font_dict,
                                                    const ToUnicodeSource& tounicode_data,
                                                    const TrueTypeProgram& ttf_data,
                                                    bool is_type0,
                                                    std::optional<std::string> fallback_fontname,
                                                    SharedCid2Unicode cid2unicode_override,
                                                    const model::ValueResolver* resolver,
                                                    std::optional<DynCMap> embedded_cmap,
                                                    const FontParts& parts) {
  const ValueReader r(resolver);
  const Dict* composite = parts.composite;
  PDFCIDFont f;
  f.cmap = embedded_cmap ? std::move(*embedded_cmap) : get_cmap_from_spec(font_dict, composite, is_type0, r);
  f.vertical = f.cmap.is_vertical();
  auto coding = get_cidcoding(font_dict, r);
  bool from_tounicode = false;
  f.unicode_map =
      get_unicode_map(font_dict, composite, tounicode_data, ttf_data, coding, is_type0, f.vertical, r, from_tounicode);
  // Under an identity CMap every code is its own CID: looking up by CID is
  // looking up by code.
  f.text_by_code_ = is_type0 && from_tounicode && !std::holds_alternative<IdentityCMap>(f.cmap.value) &&
                    !std::holds_alternative<IdentityCMapByte>(f.cmap.value);
  if (!is_type0) {
    f.cid2unicode =
        cid2unicode_override ? std::move(cid2unicode_override) : simple_font_encoding(font_dict, r, nullptr);
  }
  if (SharedWidths w = parse_widths(font_dict, r, parts)) f.widths_ = std::move(w);
  const std::optional<GlyphSpaceScale> scale = type3_scale(font_dict, r);
  if (scale) f.width_scale_ = scale->h;
  if (f.vertical) {
    f.default_width_ = dw2_element(font_dict, 1, r).value_or(-1000.0);
    f.default_disp = {std::nullopt, dw2_element(font_dict, 0, r).value_or(880.0)};
  } else {
    f.default_width_ = horizontal_default_width(font_dict, is_type0, r);
    f.default_disp = {std::nullopt, 0.0};
  }
  f.descent = get_descent_from_descriptor(font_dict, scale, r);
  f.basefont = text_of_name_or_string(r, r.get(font_dict, "BaseFont"));
  f.bind_standard_metrics();
  const Dict* fdd = r.dict(r.get(font_dict, "FontDescriptor"));
  if (auto fn = fdd ? text_of_name_or_string(r, r.get(*fdd, "FontName")) : std::nullopt) {
    f.fontname_ = std::move(fn);
  } else if (f.basefont) {
    f.fontname_ = f.basefont;
  } else {
    f.fontname_ = std::move(fallback_fontname);
  }
  return f;
}

PDFCIDFont PDFCIDFont::create(const Dict& font_dict, std::optional<std::string_view> tounicode_data) {
  return new_with_ttf_and_cid2unicode(font_dict, tounicode_data, std::nullopt, false, std::nullopt, nullptr);
}

}  // namespace vantrel::font
