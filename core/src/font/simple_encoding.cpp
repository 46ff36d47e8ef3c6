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

namespace {

SharedEncoding standard_encoding() { return base_encoding("StandardEncoding"); }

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
  GlyphSet glyphs;
  SharedEncoding encoding;
  OwnGlyphNames names;

  StandardSymbolicFont(GlyphSet set, std::span<const builtin_encodings::BuiltinCode> table)
      : glyphs(set), encoding(table_encoding(table)) {
    names.reserve(table.size());
    for (const auto& e : table) names.emplace(e.name, e.text);
  }
};

// Null for every name but "Symbol" and "ZapfDingbats".
const StandardSymbolicFont* standard_symbolic_font(std::string_view basefont) {
  static const auto* const kSymbol = new StandardSymbolicFont(GlyphSet::Symbol, builtin_encodings::symbol());
  static const auto* const kZapf =
      new StandardSymbolicFont(GlyphSet::ZapfDingbats, builtin_encodings::zapf_dingbats());
  if (basefont == "Symbol") return kSymbol;
  if (basefont == "ZapfDingbats") return kZapf;
  return nullptr;
}

// The code map of an encoding dictionary (`written`, as the font wrote it,
// reads `dict`). Its Differences are written over its BaseEncoding, else
// over StandardEncoding. The standard Symbol and ZapfDingbats fonts read
// them among their own glyphs first, and without a BaseEncoding over what
// the font reads without /Encoding, its built-in encoding (its program's,
// when it embeds one), as for any symbolic font: StandardEncoding would
// give the other codes Latin letters that the font has no glyphs for.
SharedEncoding dictionary_encoding(const Dict& font_dict, const PDFObject& written, const Dict& dict,
                                   const ValueReader& r, const SimpleFontData* data) {
  const std::string* basefont = r.name(r.get(font_dict, "BaseFont"));
  const StandardSymbolicFont* symbolic = basefont ? standard_symbolic_font(*basefont) : nullptr;
  SharedEncoding base;
  if (const std::string* n = r.name(r.get(dict, "BaseEncoding"))) {
    base = base_encoding(*n);
  } else if (symbolic) {
    base = default_encoding(font_dict, r, data);
  }
  if (!base) base = standard_encoding();
  if (r.array(r.get(dict, "Differences")) == nullptr) return base;

  const OwnGlyphNames* own = symbolic ? &symbolic->names : nullptr;
  auto over_base = [&base, &r, own](const PDFObject* diffs) {
    EncodingMap map = *base;
    EncodingDB::apply_differences(map, parse_differences(diffs, r), own);
    return map;
  };
  // Fonts naming one dictionary, or one Differences array, read it once
  // between them: the map depends on the part, on the glyphs the font
  // names and on the base, and nothing else.
  if (data != nullptr) {
    const GlyphSet glyphs = symbolic ? symbolic->glyphs : GlyphSet::Latin;
    SharedEncoding shared;
    if (written.is_ref()) {
      shared = data->encoding_part(written, EncodingPart::Dictionary, glyphs, base, [&](const PDFObject& part) {
        const Dict* d = part.if_dict();
        return over_base(d ? r.get(*d, "Differences") : nullptr);
      });
    } else if (const PDFObject* diffs = model::entry_as_written(dict, "Differences"); diffs && diffs->is_ref()) {
      shared = data->encoding_part(*diffs, EncodingPart::Differences, glyphs, base,
                                   [&](const PDFObject& part) { return over_base(&part); });
    }
    if (shared) return shared;
  }
  return std::make_shared<const EncodingMap>(over_base(r.get(dict, "Differences")));
}

}  // namespace

SharedEncoding standard_builtin_encoding(std::string_view basefont) {
  const StandardSymbolicFont* font = standard_symbolic_font(basefont);
  return font ? font->encoding : nullptr;
}

SharedEncoding base_encoding(std::string_view name) {
  static const SharedEncoding* const kBases = [] {
    auto* bases = new SharedEncoding[4];
    const char* names[4] = {"StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding", "PDFDocEncoding"};
    for (int i = 0; i < 4; ++i) bases[i] = std::make_shared<const EncodingMap>(EncodingDB::get_encoding(names[i]));
    return bases;
  }();
  if (name == "MacRomanEncoding") return kBases[1];
  if (name == "WinAnsiEncoding") return kBases[2];
  if (name == "PDFDocEncoding") return kBases[3];
  return kBases[0];
}

SharedEncoding simple_font_encoding(const Dict& font_dict, const ValueReader& r, const SimpleFontData* data) {
  // Taken as written too: an encoding given by reference is shared by the
  // object it names.
  if (const PDFObject* written = model::entry_as_written(font_dict, "Encoding")) {
    if (const PDFObject* enc = r.value(written)) {
      if (const std::string* name = enc->if_name()) return base_encoding(*name);
      if (const Dict* dict = enc->if_dict()) return dictionary_encoding(font_dict, *written, *dict, r, data);
    }
  }
  if (SharedEncoding d = default_encoding(font_dict, r, data)) return d;
  return standard_encoding();
}

}  // namespace vantrel::font
