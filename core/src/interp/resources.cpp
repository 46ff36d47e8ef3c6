#include "interp/resources.h"

#include <algorithm>
#include <vector>

#include "codec/filter_chain.h"
#include "document/document.h"
#include "document/object_cache.h"
#include "document/font_cache.h"
#include "document/font_data_cache.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "font/cff_encoding.h"
#include "font/embedded_cmap.h"
#include "font/pdf_font.h"
#include "font/simple_encoding.h"
#include "font/predefined_cmaps.h"
#include "font/tounicode.h"
#include "font/truetype_cmap.h"
#include "font/truetype_encoding.h"
#include "font/type1_encoding.h"
#include "font/value_reader.h"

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

// The readings of a simple font's embedded programs, each read once for
// every font naming the program when there is a document.
class DocumentFontData final : public font::SimpleFontData {
 public:
  explicit DocumentFontData(const PDFDocument* doc) : doc_(doc) {}

  font::SharedEncoding encoding_object(const model::PDFObjRef& ref, const PDFObject& value) const override {
    return doc_ ? doc_->get_or_build_font_encoding(ref.objid, value) : nullptr;
  }
  font::SharedEncoding type1_encoding(const Dict& fd) const override {
    return program_encoding<document::FontDataKind::Type1Encoding>(fd, "FontFile", [this](const PDFStream& s) {
      const std::optional<model::Bytes> clear = type1_clear_text(s, doc_);
      return clear ? font::read_type1_builtin_encoding(*clear) : std::nullopt;
    });
  }
  font::SharedEncoding compact_encoding(const Dict& fd) const override {
    return program_encoding<document::FontDataKind::CompactEncoding>(fd, "FontFile3", [this](const PDFStream& s) {
      const std::optional<model::Bytes> data = font_program_bytes(s, doc_);
      return data ? font::read_cff_builtin_encoding(*data) : std::nullopt;
    });
  }
  font::SharedEncoding truetype_encoding(const Dict& fd) const override {
    return program_encoding<document::FontDataKind::TrueTypeEncoding>(fd, "FontFile2", [this](const PDFStream& s) {
      const std::optional<model::Bytes> data = font_program_bytes(s, doc_);
      return data ? font::read_truetype_builtin_encoding(*data) : std::nullopt;
    });
  }

 private:
  template <document::FontDataKind Kind, class Read>
  font::SharedEncoding program_encoding(const Dict& fd, std::string_view key, const Read& read_encoding) const {
    const PDFObject* entry = get(fd, key);
    if (!entry) return nullptr;
    auto read = [&read_encoding](const PDFStream& s) -> std::pair<font::SharedEncoding, std::size_t> {
      std::optional<font::EncodingMap> enc = read_encoding(s);
      if (!enc) return {};
      const std::size_t bytes = estimate_bytes(*enc);
      return {std::make_shared<const font::EncodingMap>(std::move(*enc)), bytes};
    };
    if (!doc_) {
      const PDFStream* s = entry->if_stream();
      return s ? read(*s).first : nullptr;
    }
    return document::shared_font_data<Kind>(*doc_, *entry, read);
  }

  const PDFDocument* doc_;
};

// A font's ToUnicode map, parsed once for every font naming its stream (a
// direct stream is parsed here); null when there is none or no document
// (the caller reads the bytes then).
font::SharedUnicodeMapPtr shared_tounicode(const Dict& font_dict, const PDFDocument* doc) {
  const PDFObject* entry = get(font_dict, "ToUnicode");
  if (!entry || !doc) return nullptr;
  return document::shared_font_data<document::FontDataKind::ToUnicode>(
      *doc, *entry, [doc](const PDFStream& s) {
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
  return document::shared_font_data<document::FontDataKind::TrueTypeCmap>(
      doc, *entry, [&doc](const PDFStream& s) {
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

// A value in place, or what a reference resolves to (`holder` keeps it).
const PDFObject* value_rule(const PDFObject* obj, const PDFDocument* doc, SharedObject& holder) {
  if (!obj || !obj->is_ref()) return obj;
  holder = resolve_ref(*obj, doc);
  return holder.get();
}

// What a CMap name that an embedded CMap uses maps: an identity, a
// predefined CMap's data file, or, without that file, a CJK two-byte name's
// one range, as such names read as a font's /Encoding.
std::optional<font::CMap> cmap_used_by_name(const std::string& name) {
  font::CMap m;
  if (font::CMapDB::is_identity_cmap_byte(name)) {
    m.add_cid_range(std::string_view("\0", 1), "\xFF", 0);
  } else if (font::CMapDB::is_identity_cmap(name)) {
    m.add_cid_range(std::string_view("\0\0", 2), "\xFF\xFF", 0);
  } else if (const font::CMap* predefined = font::predefined_cmap(name)) {
    return *predefined;
  } else if (font::CMapDB::is_cjk_2byte_cmap(name)) {
    m.add_cid_range(std::string_view("\0\0", 2), "\xFF\xFF", 0);
  } else {
    return std::nullopt;
  }
  return m;
}

// The code-to-CID map of a composite font whose /Encoding is an embedded
// CMap stream: the stream's own entries over those of the CMaps it uses, in
// turn, through /UseCMap (another stream, or a name) or its program's
// usecmap. A chain of streams stops at one met before or past
// limits::kMaxTreeDepth streams, and all of them share one budget of range
// codes. Nothing when /Encoding is no stream or the chain maps no code: the
// font then reads /CMapName as a name.
std::optional<font::DynCMap> embedded_cmap(const PDFObject* encoding, std::optional<std::uint32_t> objid,
                                           const PDFDocument* doc) {
  const PDFStream* stream = encoding ? encoding->if_stream() : nullptr;
  if (!stream) return std::nullopt;
  std::vector<std::uint32_t> seen;
  if (objid) seen.push_back(*objid);
  std::vector<font::EmbeddedCMap> chain;
  std::optional<std::string> base_name;
  std::size_t budget = limits::kMaxCidRangeEntries;
  SharedObject stream_holder;
  while (stream && chain.size() < limits::kMaxTreeDepth) {
    std::optional<model::Bytes> data = doc ? decode(*stream, *doc) : model::Bytes(stream->get_data());
    font::EmbeddedCMap e = data ? font::parse_embedded_cmap(*data, budget) : font::EmbeddedCMap{};
    // The stream dictionary's entries over the program's.
    SharedObject holder;
    if (const PDFObject* w = value_rule(stream->get("WMode"), doc, holder); w && w->is_int())
      e.vertical = std::get<std::int64_t>(w->value()) == 1;
    if (const PDFObject* n = value_rule(stream->get("CMapName"), doc, holder); n && n->if_name())
      e.map.attrs.insert_or_assign("CMapName", *n->if_name());
    const PDFObject* use = stream->get("UseCMap");
    stream = nullptr;
    if (use && use->is_ref()) {
      const std::uint32_t next = use->if_ref()->objid;
      if (std::find(seen.begin(), seen.end(), next) == seen.end()) {
        seen.push_back(next);
        stream_holder = resolve_ref(*use, doc);
        use = stream_holder.get();
      } else {
        use = nullptr;
      }
    }
    if (use && use->if_name()) {
      base_name = *use->if_name();
    } else if (use && use->if_stream()) {
      stream = use->if_stream();
    } else if (e.usecmap) {
      base_name = e.usecmap;
    }
    chain.push_back(std::move(e));
  }
  font::CMap map = std::move(chain.front().map);
  // Earlier in the chain is nearer the font: its entries stay.
  for (std::size_t i = 1; i < chain.size(); ++i) font::add_used_cmap(map, chain[i].map);
  if (base_name) {
    if (std::optional<font::CMap> base = cmap_used_by_name(*base_name)) font::add_used_cmap(map, *base);
  }
  if (!font::maps_anything(map)) return std::nullopt;
  const std::string* name = map.name();
  map.set_vertical(chain.front().vertical.value_or(name && font::CMapDB::is_vertical(*name)));
  return font::DynCMap(std::move(map));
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

  // Every value of the font's dictionaries is read through the document.
  const model::ValueResolver* values = doc;
  font::SharedCid2Unicode override;
  if (!is_type0) {
    const font::ValueReader reader(values);
    const DocumentFontData data(doc);
    override = font::simple_font_encoding(final_spec, reader, &data);
  }
  // The code-to-CID map reads /Encoding in place; an embedded CMap stream is
  // known by the object that held it.
  std::optional<std::uint32_t> enc_objid;
  if (auto it = final_spec.find("Encoding"); it != final_spec.end() && it->second.is_ref())
    enc_objid = it->second.if_ref()->objid;
  resolve_entry(final_spec, "Encoding", doc);
  std::optional<font::DynCMap> cmap;
  if (is_type0) cmap = embedded_cmap(get(final_spec, "Encoding"), enc_objid, doc);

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
      final_spec, tounicode_source, ttf, is_type0, std::string(fontid), std::move(override), values,
      std::move(cmap)));
}

}  // namespace

const FontHandle* PageResources::find_font(std::string_view name) const {
  auto it = fontmap.find(name);
  return it == fontmap.end() ? nullptr : &it->second;
}

const model::PDFStream* PageResources::find_xobject(std::string_view name) const {
  auto it = xobjmap.find(name);
  return it == xobjmap.end() ? nullptr : it->second.get();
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
    SharedStream kept;
    if (holder && !(doc && stream_has_jbig2_filter(*stream))) {
      kept = SharedStream(holder, stream);
    } else {
      auto copy = std::make_shared<PDFStream>(*stream);
      if (doc) resolve_jbig2_globals(*copy, *doc);
      kept = std::move(copy);
    }
    out.xobjmap.insert_or_assign(name, std::move(kept));
    if (holder) out.xobjids.insert_or_assign(name, entry.if_ref()->objid);
  }
  return out;
}

std::size_t estimated_size(const PageResources& r) {
  // A map node: its key, its value, the link, the cached hash and a bucket.
  constexpr std::size_t kEntryBytes = sizeof(std::string) + sizeof(SharedStream) + 3 * sizeof(void*);
  return sizeof(PageResources) + document::estimated_size(r.resources) +
         (r.fontmap.size() + r.xobjmap.size() + r.xobjids.size()) * kEntryBytes;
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
