#include "interp/resources.h"

#include <vector>

#include "codec/filter_chain.h"
#include "document/document.h"
#include "document/font_cache.h"
#include "document/font_data_cache.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "font/cff_encoding.h"
#include "font/pdf_font.h"
#include "font/tounicode.h"
#include "font/truetype_cmap.h"
#include "font/type1_encoding.h"

namespace vantrel::interp {

using document::PDFDocument;
using document::SharedObject;
using model::Dict;
using model::PDFObject;
using model::PDFStream;

namespace {

const PDFObject* get(const Dict& d, std::string_view key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : &it->second;
}

// The resolved object behind a reference (null without a document or on
// failure); a direct value is not looked at.
SharedObject resolve_ref(const PDFObject& obj, const PDFDocument* doc) {
  if (!doc || !obj.is_ref()) return nullptr;
  try {
    return doc->resolve_shared(obj);
  } catch (const PdfError&) {
    return nullptr;
  }
}

// A dictionary value, or one a reference resolves to: borrowed, with
// `holder` keeping a resolved one alive. Null in every other case.
const Dict* dict_rule(const PDFObject* obj, const PDFDocument* doc, SharedObject& holder) {
  if (!obj) return nullptr;
  if (const Dict* d = obj->if_dict()) return d;
  holder = resolve_ref(*obj, doc);
  return holder ? holder->if_dict() : nullptr;
}

bool is_name(const PDFObject* obj, std::string_view text) {
  const std::string* n = obj ? obj->if_name() : nullptr;
  return n && *n == text;
}

// A font's stream (program, ToUnicode map) decoded as content is: under a
// chain of standard filters too.
std::optional<model::Bytes> decode(const PDFStream& s, const PDFDocument& doc) {
  try {
    return doc.decode_content_stream(s);
  } catch (const PdfError&) {
    return std::nullopt;
  }
}

// The bytes of a font's stream entry (ToUnicode, FontFile2).
std::optional<model::Bytes> stream_bytes(const PDFObject* obj, const PDFDocument* doc) {
  if (!obj) return std::nullopt;
  if (const PDFStream* s = obj->if_stream()) {
    if (doc) return decode(*s, *doc);
    return model::Bytes(s->get_data());
  }
  if (obj->is_ref()) {
    SharedObject r = resolve_ref(*obj, doc);
    if (const PDFStream* s = r ? r->if_stream() : nullptr) return decode(*s, *doc);
  }
  return std::nullopt;
}

bool is_jbig2_name(const PDFObject& obj) {
  const std::string* n = obj.if_name();
  return n && codec::is_jbig2_decode(*n);
}

// resolve_decode_parms over a walk that keeps the references on the current
// path, its depth (references and arrays) and a budget of resolutions for
// the whole value. A reference met again on its path, past kMaxTreeDepth
// levels or past the budget is left as it is; so is anything deeper.
struct ParmsWalk {
  const PDFDocument& doc;
  std::vector<std::uint32_t> path;
  std::size_t budget = limits::kMaxResolvedNodes;

  bool resolve(PDFObject& slot) {
    if (budget == 0) return false;
    --budget;
    try {
      slot = doc.resolve(slot);
      return true;
    } catch (const PdfError&) {
      return false;
    }
  }

  PDFObject run(PDFObject obj, std::size_t depth) {
    if (depth >= limits::kMaxTreeDepth) return obj;
    if (const model::PDFObjRef* ref = obj.if_ref()) {
      const std::uint32_t objid = ref->objid;
      for (std::uint32_t seen : path)
        if (seen == objid) return obj;
      PDFObject resolved = obj;
      if (!resolve(resolved)) return obj;
      path.push_back(objid);
      PDFObject out = run(std::move(resolved), depth + 1);
      path.pop_back();
      return out;
    }
    if (Dict* d = std::get_if<Dict>(&obj.value())) {
      auto it = d->find("JBIG2Globals");
      if (it != d->end() && it->second.is_ref()) resolve(it->second);
      return obj;
    }
    if (model::Array* a = std::get_if<model::Array>(&obj.value())) {
      for (PDFObject& e : *a) e = run(std::move(e), depth + 1);
    }
    return obj;
  }
};

// Replaces a present, indirect entry by a copy of what it resolves to; keeps
// the reference on failure. Returns the resolved object (null if none).
SharedObject resolve_entry(Dict& d, std::string_view key, const PDFDocument* doc) {
  auto it = d.find(key);
  if (it == d.end() || !it->second.is_ref() || !doc) return nullptr;
  SharedObject r = resolve_ref(it->second, doc);
  if (r) it->second = *r;
  return r;
}

// The stream behind a font descriptor entry, direct or by reference; null
// when there is none. `holder` keeps a resolved one alive.
const PDFStream* descriptor_stream(const Dict& fd, std::string_view key, const PDFDocument* doc,
                                   SharedObject& holder) {
  const PDFObject* entry = get(fd, key);
  if (!entry) return nullptr;
  if (const PDFStream* s = entry->if_stream()) return s;
  holder = resolve_ref(*entry, doc);
  return holder ? holder->if_stream() : nullptr;
}

// A compact font program's decoded bytes (the whole program, under the
// document's decode caps: its parts are found through offsets anywhere in it).
std::optional<model::Bytes> font_program_bytes(const PDFStream& program, const PDFDocument* doc) {
  return doc ? decode(program, *doc) : model::Bytes(program.get_data());
}

// The clear-text part of a Type 1 program: its first /Length1 bytes, at
// most limits::kMaxType1ClearText, decoded no further than that.
std::optional<model::Bytes> type1_clear_text(const PDFStream& program, const PDFDocument* doc) {
  std::size_t want = limits::kMaxType1ClearText;
  const PDFObject* length1 = program.get("Length1");
  SharedObject length1_holder;
  if (length1 && length1->is_ref()) {
    length1_holder = resolve_ref(*length1, doc);
    length1 = length1_holder.get();
  }
  if (length1 && length1->is_int()) {
    const std::int64_t n = std::get<std::int64_t>(length1->value());
    if (n > 0 && static_cast<std::uint64_t>(n) < want) want = static_cast<std::size_t>(n);
  }
  if (!doc) {
    std::string_view raw = program.get_data();
    return model::Bytes(raw.substr(0, std::min(raw.size(), want)));
  }
  try {
    return doc->decode_content_stream(program, want);
  } catch (const PdfError&) {
    return std::nullopt;
  }
}

// A rough size of a code map: its entries at a typical node size.
std::size_t estimate_bytes(const font::EncodingMap& m) { return 64 * m.size(); }
std::size_t estimate_bytes(const font::UnicodeMap& m) {
  std::size_t n = 64 * m.cid2unichr.size();
  for (const font::BfRange& r : m.ranges) n += sizeof r + r.unicode_bytes.size();
  return n;
}

// The built-in encoding of a simple font that names no /Encoding and embeds
// a Type 1 program (FontFile, read from its clear-text part) or a compact
// one (FontFile3 /Subtype /Type1C, read from its Encoding and charset); null
// when any of that is missing or the program declares no encoding this
// reading knows, leaving the font its default. With a document, a program
// is read once for every font naming it.
font::SharedCid2Unicode builtin_encoding(const Dict& font_dict, const PDFDocument* doc) {
  if (font_dict.find("Encoding") != font_dict.end()) return nullptr;
  const PDFObject* subtype = get(font_dict, "Subtype");
  if (is_name(subtype, "Type0") || is_name(subtype, "Type3")) return nullptr;
  SharedObject fd_holder;
  const Dict* fd = dict_rule(get(font_dict, "FontDescriptor"), doc, fd_holder);
  if (!fd) return nullptr;
  SharedObject program_holder;
  const PDFStream* program = descriptor_stream(*fd, "FontFile", doc, program_holder);
  const bool compact = !program;
  if (compact) {
    program = descriptor_stream(*fd, "FontFile3", doc, program_holder);
    if (!program) return nullptr;
    const PDFObject* kind = program->get("Subtype");
    SharedObject kind_holder;
    if (kind && kind->is_ref()) {
      kind_holder = resolve_ref(*kind, doc);
      kind = kind_holder.get();
    }
    if (!is_name(kind, "Type1C")) return nullptr;
  }
  auto read = [doc, compact](const PDFStream& s) -> std::pair<std::shared_ptr<const font::EncodingMap>, std::size_t> {
    std::optional<font::EncodingMap> enc;
    if (compact) {
      if (std::optional<model::Bytes> data = font_program_bytes(s, doc)) enc = font::read_cff_builtin_encoding(*data);
    } else if (std::optional<model::Bytes> clear = type1_clear_text(s, doc)) {
      enc = font::read_type1_builtin_encoding(*clear);
    }
    if (!enc) return {};
    const std::size_t bytes = estimate_bytes(*enc);
    return {std::make_shared<const font::EncodingMap>(std::move(*enc)), bytes};
  };
  if (!doc) return read(*program).first;
  const PDFObject& entry = *get(*fd, compact ? "FontFile3" : "FontFile");
  return document::shared_font_data<font::EncodingMap>(
      *doc, entry, compact ? document::FontDataKind::CompactEncoding : document::FontDataKind::Type1Encoding, read);
}

// A font's ToUnicode map, parsed once for every font naming its stream (a
// direct stream is parsed here); null when there is none or no document
// (the caller reads the bytes then).
font::SharedUnicodeMapPtr shared_tounicode(const Dict& font_dict, const PDFDocument* doc) {
  const PDFObject* entry = get(font_dict, "ToUnicode");
  if (!entry || !doc) return nullptr;
  return document::shared_font_data<font::UnicodeMap>(
      *doc, *entry, document::FontDataKind::ToUnicode, [doc](const PDFStream& s) {
        std::pair<font::SharedUnicodeMapPtr, std::size_t> out;
        const std::optional<model::Bytes> data = decode(s, *doc);
        if (!data) return out;
        font::UnicodeMap m = font::parse_tounicode_cmap(*data);
        out.second = estimate_bytes(m);
        out.first = std::make_shared<const font::UnicodeMap>(std::move(m));
        return out;
      });
}

// The character map of the font descriptor's TrueType program (FontFile2),
// read once for every font naming the program; null when it cannot be read.
font::SharedUnicodeMapPtr shared_truetype_map(const Dict& font_dict, const PDFDocument& doc) {
  SharedObject holder;
  const Dict* fd = dict_rule(get(font_dict, "FontDescriptor"), &doc, holder);
  const PDFObject* entry = fd ? get(*fd, "FontFile2") : nullptr;
  if (!entry) return nullptr;
  return document::shared_font_data<font::UnicodeMap>(
      doc, *entry, document::FontDataKind::TrueTypeCmap, [&doc](const PDFStream& s) {
        std::pair<font::SharedUnicodeMapPtr, std::size_t> out;
        const std::optional<model::Bytes> data = decode(s, doc);
        if (!data) return out;
        std::optional<font::UnicodeMap> m = font::read_unicode_map_from_ttf(*data);
        if (!m) return out;
        out.second = estimate_bytes(*m);
        out.first = std::make_shared<const font::UnicodeMap>(std::move(*m));
        return out;
      });
}

// Builds one font from its dictionary (already direct).
FontHandle build_font(std::string_view fontid, const Dict& font_dict, const PDFDocument* doc) {
  const PDFObject* subtype = get(font_dict, "Subtype");
  const bool is_type0 = is_name(subtype, "Type0");

  Dict final_spec;
  if (is_type0) {
    if (auto desc = get_descendant_font_spec(font_dict, doc)) {
      final_spec = std::move(*desc);
      for (const char* key : {"ToUnicode", "Encoding"})
        if (const PDFObject* v = get(font_dict, key)) final_spec.insert_or_assign(key, *v);
    } else {
      final_spec = font_dict;
    }
  } else {
    final_spec = font_dict;
  }
  // With a document, a ToUnicode stream is parsed once for every font
  // naming it; without one, its bytes are read here.
  const font::SharedUnicodeMapPtr shared_map = shared_tounicode(final_spec, doc);
  std::optional<model::Bytes> tounicode;
  if (!doc) tounicode = extract_tounicode(final_spec, doc);

  font::SharedCid2Unicode override;
  {
    auto it = final_spec.find("Encoding");
    std::optional<std::uint32_t> enc_objid;
    if (it != final_spec.end() && it->second.is_ref()) enc_objid = it->second.if_ref()->objid;
    if (SharedObject enc = resolve_entry(final_spec, "Encoding", doc); enc && enc_objid)
      override = doc->get_or_build_font_encoding(*enc_objid, *enc);
  }
  // CIDSystemInfo is often indirect; without it a font has no collection to read text from.
  for (const char* key : {"Widths", "W", "FontDescriptor", "FontMatrix", "CIDSystemInfo"}) resolve_entry(final_spec, key, doc);
  if (!is_type0 && !override) override = builtin_encoding(final_spec, doc);

  struct ProgramSource {
    const Dict& spec;
    const PDFDocument* doc;
  } source{final_spec, doc};
  // The program is read only when the font needs its character map; with a
  // document, once for every font naming it.
  const font::TrueTypeProgram ttf =
      doc ? font::TrueTypeProgram(
                [](const void* ctx) {
                  const auto* s = static_cast<const ProgramSource*>(ctx);
                  return shared_truetype_map(s->spec, *s->doc);
                },
                &source)
          : font::TrueTypeProgram(
                [](const void* ctx) {
                  const auto* s = static_cast<const ProgramSource*>(ctx);
                  return extract_fontfile2(s->spec, s->doc);
                },
                &source);

  font::ToUnicodeSource tounicode_source;
  if (shared_map) {
    tounicode_source = font::ToUnicodeSource(shared_map);
  } else if (tounicode) {
    tounicode_source = font::ToUnicodeSource(std::string_view(*tounicode));
  }
  return std::make_shared<const font::PDFCIDFont>(font::PDFCIDFont::new_with_ttf_and_cid2unicode(
      final_spec, tounicode_source, ttf, is_type0, std::string(fontid), std::move(override)));
}

}  // namespace

const FontHandle* PageResources::find_font(std::string_view name) const {
  auto it = fontmap.find(name);
  return it == fontmap.end() ? nullptr : &it->second;
}

const model::PDFStream* PageResources::find_xobject(std::string_view name) const {
  auto it = xobjmap.find(name);
  return it == xobjmap.end() ? nullptr : &it->second;
}

std::optional<std::uint32_t> PageResources::xobject_objid(std::string_view name) const {
  if (auto it = xobjids.find(name); it != xobjids.end()) return it->second;
  const PDFStream* s = find_xobject(name);
  return s ? s->objid() : std::nullopt;
}

FontHandle load_font(std::string_view fontid, const PDFObject& entry, const PDFDocument* doc) {
  if (const Dict* d = entry.if_dict()) return build_font(fontid, *d, doc);
  const model::PDFObjRef* ref = entry.if_ref();
  if (!ref || !doc) return nullptr;
  document::BuiltFontCache& cache = doc->built_fonts();
  if (FontHandle kept = cache.find(ref->objid, fontid)) return kept;
  SharedObject holder = resolve_ref(entry, doc);
  const Dict* font_dict = holder ? holder->if_dict() : nullptr;
  if (!font_dict) return nullptr;
  FontHandle font = build_font(fontid, *font_dict, doc);
  // The name came from the resource name only when the dictionary named none.
  const bool fallback = !font->basefont && font->fontname() == fontid;
  cache.store(ref->objid, fontid, fallback, font);
  return font;
}

PageResources init_resources(const Dict& resources, const PDFDocument* doc) {
  PageResources out;
  out.resources = resources;
  if (resources.empty()) return out;

  SharedObject font_holder;
  if (const Dict* fonts = dict_rule(get(resources, "Font"), doc, font_holder)) {
    for (const auto& [fontid, entry] : *fonts) {
      if (FontHandle f = load_font(fontid, entry, doc)) out.fontmap.insert_or_assign(fontid, std::move(f));
    }
  }

  SharedObject xobj_holder;
  const Dict* xobjects = dict_rule(get(resources, "XObject"), doc, xobj_holder);
  if (!xobjects) return out;
  for (const auto& [name, entry] : *xobjects) {
    const PDFStream* stream = entry.if_stream();
    SharedObject holder;
    if (!stream && entry.is_ref()) {
      holder = resolve_ref(entry, doc);
      stream = holder ? holder->if_stream() : nullptr;
    }
    if (!stream) continue;
    PDFStream copy = *stream;
    if (doc) resolve_jbig2_globals(copy, *doc);
    out.xobjmap.insert_or_assign(name, std::move(copy));
    if (holder) out.xobjids.insert_or_assign(name, entry.if_ref()->objid);
  }
  return out;
}

SharedResources init_resources_shared(const Dict& resources, const PDFDocument* doc) {
  return std::make_shared<const PageResources>(init_resources(resources, doc));
}

std::optional<Dict> get_descendant_font_spec(const Dict& font_dict, const PDFDocument* doc) {
  const PDFObject* kids = get(font_dict, "DescendantFonts");
  if (!kids) return std::nullopt;
  const model::Array* arr = kids->if_array();
  SharedObject holder;
  if (!arr && kids->is_ref()) {
    holder = resolve_ref(*kids, doc);
    arr = holder ? holder->if_array() : nullptr;
  }
  if (!arr || arr->empty()) return std::nullopt;
  SharedObject first_holder;
  if (const Dict* d = dict_rule(&(*arr)[0], doc, first_holder)) return *d;
  return std::nullopt;
}

std::optional<model::Bytes> extract_tounicode(const Dict& font_dict, const PDFDocument* doc) {
  return stream_bytes(get(font_dict, "ToUnicode"), doc);
}

std::optional<model::Bytes> extract_fontfile2(const Dict& font_dict, const PDFDocument* doc) {
  SharedObject holder;
  const Dict* fd = dict_rule(get(font_dict, "FontDescriptor"), doc, holder);
  if (!fd) return std::nullopt;
  return stream_bytes(get(*fd, "FontFile2"), doc);
}

bool stream_has_jbig2_filter(const PDFStream& stream) {
  const PDFObject* filter = stream.get("Filter");
  if (!filter) return false;
  if (is_jbig2_name(*filter)) return true;
  if (const model::Array* a = filter->if_array()) {
    for (const PDFObject& e : *a)
      if (is_jbig2_name(e)) return true;
  }
  return false;
}

void resolve_jbig2_globals(PDFStream& stream, const PDFDocument& doc) {
  if (!stream_has_jbig2_filter(stream)) return;
  auto it = stream.attrs.find("DecodeParms");
  if (it == stream.attrs.end()) return;
  it->second = resolve_decode_parms(it->second, doc);
}

PDFObject resolve_decode_parms(PDFObject obj, const PDFDocument& doc) {
  ParmsWalk walk{doc, {}};
  return walk.run(std::move(obj), 0);
}

}  // namespace vantrel::interp
