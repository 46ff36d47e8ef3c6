#include "font/simple_encoding.h"

#include "font/builtin_encodings_data.h"
#include "font/unicode_map.h"

namespace vantrel::font {

using model::Dict;
using model::PDFObject;

std::vector<DiffEntry> parse_differences(const PDFObject* diffs, const ValueReader& r) {
  std::vector<DiffEntry> out;
  const model::Array* arr = r.array(diffs);
  if (arr == nullptr) return out;
  out.reserve(arr->size());
  for (const auto& element : *arr) {
    const model::ReadValue item = model::read_value(element, r.resolver());
    if (const std::optional<std::int64_t> v = item.integer()) {
      if (*v >= 0 && *v <= 255) out.push_back(DiffEntry::code(static_cast<std::uint8_t>(*v)));
    } else if (const std::string* n = item.name()) {
      out.push_back(DiffEntry::name(*n));
    }
  }
  return out;
}

std::optional<EncodingMap> build_font_encoding(const PDFObject& encoding, const ValueReader& r) {
  if (const auto* name = encoding.if_name()) return EncodingDB::get_encoding(*name);
  if (const auto* dict = encoding.if_dict()) {
    std::string_view base = "StandardEncoding";
    if (const std::string* n = r.name(r.get(*dict, "BaseEncoding"))) base = *n;
    auto diffs = parse_differences(r.get(*dict, "Differences"), r);
    return EncodingDB::get_encoding(base, &diffs);
  }
  return std::nullopt;
}

namespace {

SharedEncoding standard_encoding() {
  static const SharedEncoding* const kStandard =
      new SharedEncoding(std::make_shared<const EncodingMap>(EncodingDB::get_encoding("StandardEncoding")));
  return *kStandard;
}

SharedEncoding table_encoding(std::span<const builtin_encodings::BuiltinCode> table) {
  auto m = std::make_shared<EncodingMap>();
  m->reserve(table.size());
  for (const auto& e : table) {
    std::string text;
    append_utf8(text, static_cast<std::uint32_t>(e.text));
    m->insert_or_assign(e.code, std::move(text));
  }
  return m;
}

bool is_name(const std::string* n, std::string_view text) { return n && *n == text; }

// The descriptor's entry `key` when it is a stream.
const model::PDFStream* program(const Dict& fd, std::string_view key, const ValueReader& r) {
  const PDFObject* v = r.get(fd, key);
  return v ? v->if_stream() : nullptr;
}

// Bit 3 of the descriptor's Flags: the font uses glyphs outside the Latin set.
bool is_symbolic(const Dict& fd, const ValueReader& r) {
  const std::optional<std::int64_t> flags = r.integer(r.get(fd, "Flags"));
  return flags && (static_cast<std::uint64_t>(*flags) & 4u) != 0;
}

SharedEncoding default_encoding(const Dict& font_dict, const ValueReader& r, const SimpleFontData* data) {
  const std::string* subtype = r.name(r.get(font_dict, "Subtype"));
  if (is_name(subtype, "Type3")) return nullptr;
  const Dict* fd = r.dict(r.get(font_dict, "FontDescriptor"));
  if (fd != nullptr && data != nullptr) {
    if (program(*fd, "FontFile", r)) return data->type1_encoding(*fd);
    if (const model::PDFStream* compact = program(*fd, "FontFile3", r)) {
      if (is_name(r.name(r.get(compact->attrs, "Subtype")), "Type1C")) return data->compact_encoding(*fd);
    }
    if (is_name(subtype, "TrueType") && is_symbolic(*fd, r) && program(*fd, "FontFile2", r))
      return data->truetype_encoding(*fd);
  }
  const bool embeds = fd && (r.get(*fd, "FontFile") || r.get(*fd, "FontFile2") || r.get(*fd, "FontFile3"));
  if (embeds) return nullptr;
  const std::string* basefont = r.name(r.get(font_dict, "BaseFont"));
  return basefont ? standard_builtin_encoding(*basefont) : nullptr;
}

// What the standard Symbol and ZapfDingbats fonts bring of their own: the
// built-in encoding and the names of their glyphs.
struct StandardSymbolicFont {
  SharedEncoding encoding;
  OwnGlyphNames names;

  explicit StandardSymbolicFont(std::span<const builtin_encodings::BuiltinCode> table)
      : encoding(table_encoding(table)) {
    names.reserve(table.size());
    for (const auto& e : table) names.emplace(e.name, e.text);
  }
};

// Null for every name but "Symbol" and "ZapfDingbats".
const StandardSymbolicFont* standard_symbolic_font(std::string_view basefont) {
  static const auto* const kSymbol = new StandardSymbolicFont(builtin_encodings::symbol());
  static const auto* const kZapf = new StandardSymbolicFont(builtin_encodings::zapf_dingbats());
  if (basefont == "Symbol") return kSymbol;
  if (basefont == "ZapfDingbats") return kZapf;
  return nullptr;
}

// An encoding dictionary of the standard Symbol or ZapfDingbats font: its
// Differences name the font's own glyphs, and without a BaseEncoding they
// differ from what the font reads without one, its built-in encoding (its
// program's, when it embeds one), as for any symbolic font. StandardEncoding
// would give the other codes Latin letters that the font has no glyphs for.
SharedEncoding standard_symbolic_encoding(const Dict& font_dict, const Dict& encoding, const OwnGlyphNames& own,
                                          const ValueReader& r, const SimpleFontData* data) {
  EncodingMap map;
  if (const std::string* base = r.name(r.get(encoding, "BaseEncoding"))) {
    map = EncodingDB::get_encoding(*base);
  } else if (SharedEncoding builtin = default_encoding(font_dict, r, data)) {
    map = *builtin;
  } else {
    map = *standard_encoding();
  }
  EncodingDB::apply_differences(map, parse_differences(r.get(encoding, "Differences"), r), &own);
  return std::make_shared<const EncodingMap>(std::move(map));
}

}  // namespace

SharedEncoding standard_builtin_encoding(std::string_view basefont) {
  const StandardSymbolicFont* font = standard_symbolic_font(basefont);
  return font ? font->encoding : nullptr;
}

SharedEncoding simple_font_encoding(const Dict& font_dict, const ValueReader& r, const SimpleFontData* data) {
  // Taken as written too: an encoding given by reference is shared by the
  // object it names.
  if (const PDFObject* written = model::entry_as_written(font_dict, "Encoding")) {
    if (const PDFObject* enc = r.value(written); enc && (enc->is_name() || enc->if_dict())) {
      const std::string* basefont = r.name(r.get(font_dict, "BaseFont"));
      const StandardSymbolicFont* symbolic = basefont ? standard_symbolic_font(*basefont) : nullptr;
      // What such a dictionary gives depends on the font too: not shared.
      if (const Dict* dict = enc->if_dict(); dict && symbolic)
        return standard_symbolic_encoding(font_dict, *dict, symbolic->names, r, data);
      if (const model::PDFObjRef* ref = written->if_ref(); ref && data) {
        if (SharedEncoding shared = data->encoding_object(*ref, *enc)) return shared;
      }
      if (auto m = build_font_encoding(*enc, r)) return std::make_shared<const EncodingMap>(std::move(*m));
    }
  }
  if (SharedEncoding d = default_encoding(font_dict, r, data)) return d;
  return standard_encoding();
}

}  // namespace vantrel::font
