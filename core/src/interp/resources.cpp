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
#include "font/tounicode.h"
#include "font/truetype_cmap.h"
#include "font/truetype_encoding.h"
#include "font/type1_encoding.h"
#include "font/value_reader.h"
#include "utils/byte_budget.h"

namespace vantrel::interp {

using document::PDFDocument;
using document::SharedObject;
using model::Dict;
using model::PDFObject;
using model::PDFStream;

namespace {

using model::read_element;
using model::read_entry;
using model::read_value;
using model::ReadValue;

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
std::optional<model::Bytes> stream_bytes(const ReadValue& value, const PDFDocument* doc) {
  const PDFStream* s = value.stream();
  if (!s) return std::nullopt;
  if (doc) return decode(*s, *doc);
  return model::Bytes(s->get_data());
}

bool is_jbig2_name(const ReadValue& value) {
  const std::string* n = value.name();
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
    const ReadValue v = read_value(slot, &doc);
    if (!v) return false;
    slot = *v;
    return true;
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

// A compact font program's decoded bytes (the whole program, under the
// document's decode caps: its parts are found through offsets anywhere in it).
std::optional<model::Bytes> font_program_bytes(const PDFStream& program, const PDFDocument* doc) {
  return doc ? decode(program, *doc) : model::Bytes(program.get_data());
}

// The clear-text part of a Type 1 program: its first /Length1 bytes, at
// most limits::kMaxType1ClearText, decoded no further than that.
std::optional<model::Bytes> type1_clear_text(const PDFStream& program, const PDFDocument* doc) {
  std::size_t want = limits::kMaxType1ClearText;
  if (const std::optional<std::int64_t> n = read_entry(program, "Length1", doc).integer()) {
    if (*n > 0 && static_cast<std::uint64_t>(*n) < want) want = static_cast<std::size_t>(*n);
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

  font::SharedEncoding encoding_part(const PDFObject& ref, font::EncodingPart part, font::GlyphSet glyphs,
                                     const font::SharedEncoding& base,
                                     const font::EncodingPartBuild& build) const override {
    if (!doc_ || !base) return nullptr;
    // The key names the base by its address: the reading holds the base,
    // so no other map can have that address while the reading is kept.
    struct OverBase {
      font::SharedEncoding base;
      font::EncodingMap map;
    };
    auto read = [&](const PDFObject& value) -> std::pair<font::SharedEncoding, std::size_t> {
      auto made = std::make_shared<const OverBase>(OverBase{base, build(value)});
      const std::size_t bytes = estimate_bytes(made->map);
      const font::EncodingMap* map = &made->map;
      return {font::SharedEncoding(std::move(made), map), bytes};
    };
    const document::FontDataVariant variant{static_cast<std::uint8_t>(glyphs), base.get()};
    if (part == font::EncodingPart::Dictionary)
      return document::shared_font_part<document::FontDataKind::EncodingDictionary>(*doc_, ref, variant, read);
    return document::shared_font_part<document::FontDataKind::Differences>(*doc_, ref, variant, read);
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
    // Kept by the object the entry names, so the entry is taken as written.
    const PDFObject* entry = model::entry_as_written(fd, key);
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
  // Kept by the object the entry names, so the entry is taken as written.
  const PDFObject* entry = model::entry_as_written(font_dict, "ToUnicode");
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
  const ReadValue descriptor = read_entry(font_dict, "FontDescriptor", &doc);
  const Dict* fd = descriptor.dict();
  const PDFObject* entry = fd ? model::entry_as_written(*fd, "FontFile2") : nullptr;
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

// A reading of embedded CMaps and its charge to the document's budget,
// given back when the last holder drops the reading.
struct ChargedCMap {
  std::shared_ptr<const font::CodeRangeCMap> map;
  utils::ByteCharge charge;
};

// `map`, charged to the document's budget for embedded CMaps while anyone
// holds it; null when it does not fit.
std::shared_ptr<const font::CodeRangeCMap> charged(std::shared_ptr<const font::CodeRangeCMap> map,
                                                   const PDFDocument* doc) {
  if (!map || !doc) return map;
  std::optional<utils::ByteCharge> charge =
      utils::ByteCharge::make(doc->font_data().embedded_cmap_budget(), map->bytes());
  if (!charge) return nullptr;
  auto holder = std::make_shared<const ChargedCMap>(ChargedCMap{std::move(map), std::move(*charge)});
  const font::CodeRangeCMap* p = holder->map.get();
  return std::shared_ptr<const font::CodeRangeCMap>(std::move(holder), p);
}

// One stream of a chain of embedded CMaps: what keeps it, the number it is
// named by (0 when direct) and the /UseCMap entry, as written, that named
// it (null for the first).
struct CMapLink {
  const PDFStream* stream = nullptr;
  SharedObject holder;
  std::uint32_t objid = 0;
  const PDFObject* named_by = nullptr;
};

// The reading of one stream of a chain, its dictionary's entries over its
// program's.
font::EmbeddedCMap read_cmap_link(const PDFStream& stream, const PDFDocument* doc) {
  std::optional<model::Bytes> data = doc ? decode(stream, *doc) : model::Bytes(stream.get_data());
  font::EmbeddedCMap e = data ? font::parse_embedded_cmap(*data) : font::EmbeddedCMap{};
  if (const std::optional<std::int64_t> w = read_entry(stream, "WMode", doc).integer()) e.vertical = *w == 1;
  const ReadValue cmap_name = read_entry(stream, "CMapName", doc);
  if (const std::string* n = cmap_name.name()) e.name = *n;
  return e;
}

std::shared_ptr<const font::CodeRangeCMap> read_embedded_cmap(const PDFStream& head, std::optional<std::uint32_t> objid,
                                                              const PDFDocument* doc);

// The shared reading of the stream `link` names, as every font and chain
// naming it reads it (once per document).
std::shared_ptr<const font::CodeRangeCMap> shared_used_cmap(const CMapLink& link, const PDFDocument& doc) {
  const std::uint32_t objid = link.objid;
  return document::shared_font_data<document::FontDataKind::EmbeddedCMap>(
      doc, *link.named_by, [objid, &doc](const PDFStream& s) {
        std::pair<std::shared_ptr<const font::CodeRangeCMap>, std::size_t> out;
        out.first = read_embedded_cmap(s, objid, &doc);
        out.second = out.first ? out.first->bytes() : 0;
        return out;
      });
}

// The readings of a composite font's embedded CMap stream and of the
// streams it uses in turn, through /UseCMap (another stream, or a name) or
// its program's usecmap, combined over what a name used last maps. A chain
// of streams stops at one met before (`objid` is the font's own, when it is
// known) or past limits::kMaxTreeDepth streams. With a document, the first
// stream used whose own chain is the rest of this one (not cut by the depth
// cap, not leading back above it) is read once for the document and shared
// beneath this chain's own ranges, never copied into them; the result is
// charged to the document's budget for embedded CMaps. Null when the chain
// maps no code (the font then reads /CMapName as a name) or does not fit
// the budget.
std::shared_ptr<const font::CodeRangeCMap> read_embedded_cmap(const PDFStream& head, std::optional<std::uint32_t> objid,
                                                              const PDFDocument* doc) {
  // The streams of the chain first, none of them read.
  std::vector<CMapLink> links(1);
  links[0].stream = &head;
  links[0].objid = objid.value_or(0);
  std::optional<std::string> end_name;   // the name the last stream's /UseCMap gives
  std::size_t cycle_to = links.max_size();  // the stream the last one names again
  bool capped = false;
  for (;;) {
    // Taken as written: a stream met before is known by its number.
    const PDFObject* use = model::entry_as_written(links.back().stream->attrs, "UseCMap");
    if (!use) break;
    CMapLink next;
    next.named_by = use;
    if (const model::PDFObjRef* ref = use->if_ref()) {
      next.objid = ref->objid;
      auto seen = std::find_if(links.begin(), links.end(), [&](const CMapLink& l) { return l.objid == next.objid; });
      if (seen != links.end()) {
        cycle_to = static_cast<std::size_t>(seen - links.begin());
        break;
      }
      next.holder = read_value(*use, doc).holder();
      use = next.holder.get();
    }
    if (use && use->if_name()) {
      end_name = *use->if_name();
      break;
    }
    next.stream = use ? use->if_stream() : nullptr;
    if (!next.stream) break;
    if (links.size() >= limits::kMaxTreeDepth) {
      capped = true;
      break;
    }
    links.push_back(std::move(next));
  }
  // A stream whose own chain is the rest of this one reads the same for
  // every chain that reaches it.
  std::size_t shared_at = links.size();
  if (doc && !capped) {
    for (std::size_t i = 1; i < links.size(); ++i) {
      if (links[i].objid != 0 && (cycle_to == links.max_size() || cycle_to >= i)) {
        shared_at = i;
        break;
      }
    }
  }
  std::vector<font::EmbeddedCMap> chain;
  chain.reserve(shared_at);
  for (std::size_t i = 0; i < shared_at; ++i) chain.push_back(read_cmap_link(*links[i].stream, doc));
  if (shared_at < links.size()) {
    font::DynCMap base;
    if (std::shared_ptr<const font::CodeRangeCMap> used = shared_used_cmap(links[shared_at], *doc))
      base = font::DynCMap(font::SharedCodeRangeCMap{std::move(used)});
    return charged(font::combine_embedded_cmaps(chain, std::move(base)), doc);
  }
  std::optional<std::string> base_name = end_name;
  if (!base_name && !capped) base_name = chain.back().usecmap;
  return charged(font::combine_embedded_cmaps(chain, base_name), doc);
}

// The code-to-CID map of a composite font whose /Encoding (`entry`, as
// written) is an embedded CMap stream; with a document, read once for every
// font naming the stream. Nothing when /Encoding is no stream or the stream
// maps no code.
std::optional<font::DynCMap> embedded_cmap(const PDFObject* entry, const PDFDocument* doc) {
  if (!entry) return std::nullopt;
  std::shared_ptr<const font::CodeRangeCMap> map;
  if (const model::PDFObjRef* ref = entry->if_ref(); ref && doc) {
    const std::uint32_t objid = ref->objid;
    map = document::shared_font_data<document::FontDataKind::EmbeddedCMap>(
        *doc, *entry, [objid, doc](const PDFStream& s) {
          std::pair<std::shared_ptr<const font::CodeRangeCMap>, std::size_t> out;
          out.first = read_embedded_cmap(s, objid, doc);
          out.second = out.first ? out.first->bytes() : 0;
          return out;
        });
  } else if (const PDFStream* s = entry->if_stream()) {
    map = read_embedded_cmap(*s, std::nullopt, doc);
  }
  if (!map) return std::nullopt;
  return font::DynCMap(font::SharedCodeRangeCMap{std::move(map)});
}

// The first descendant of a Type0 font, read in place: fonts naming one
// descendant copy none of it.
struct Descendant {
  ReadValue kids;   // the DescendantFonts array
  ReadValue first;  // its first element
  const Dict* dict = nullptr;
};

Descendant descendant_font(const Dict& font_dict, const PDFDocument* doc) {
  Descendant d;
  d.kids = read_entry(font_dict, "DescendantFonts", doc);
  if (const model::Array* arr = d.kids.array()) {
    d.first = read_element(*arr, 0, doc);
    d.dict = d.first.dict();
  }
  return d;
}

// What a descendant's /W reads as, read once for every font naming it: by
// the object /W names, else by the object that holds the descendant (the
// descendant itself, or its DescendantFonts array). Null when /W is absent,
// or written in no object the fonts can share (the font reads it itself).
font::SharedWidths shared_cid_widths(const Dict& type0, const Descendant& desc, const PDFDocument* doc) {
  const PDFObject* w = desc.dict ? model::entry_as_written(*desc.dict, "W") : nullptr;
  if (!doc || !w) return nullptr;
  // Where the reading starts from: the W array, the descendant or the
  // DescendantFonts array (the variant of the key tells which).
  enum : std::uint8_t { kArray, kDescendant, kDescendants };
  auto widths_of = [doc](const PDFObject* array) -> std::pair<font::SharedWidths, std::size_t> {
    const ReadValue value = read_value(array, doc);
    const model::Array* arr = value.array();
    if (!arr) return {};
    auto made = std::make_shared<const font::FontWidthMap>(font::read_cid_widths(*arr, doc));
    const std::size_t bytes = font::estimate_bytes(*made);
    return {std::move(made), bytes};
  };
  auto read_from = [&](const PDFObject& ref, std::uint8_t where) {
    return document::shared_font_part<document::FontDataKind::CidWidths>(
        *doc, ref, document::FontDataVariant{where, nullptr}, [&](const PDFObject& part) {
          if (where == kArray) return widths_of(&part);
          const Dict* d = part.if_dict();
          ReadValue first;
          if (where == kDescendants) {
            const model::Array* arr = part.if_array();
            first = arr ? read_element(*arr, 0, doc) : ReadValue();
            d = first.dict();
          }
          return widths_of(d ? model::entry_as_written(*d, "W") : nullptr);
        });
  };
  if (w->is_ref()) return read_from(*w, kArray);
  const PDFObject* kids = model::entry_as_written(type0, "DescendantFonts");
  if (!kids) return nullptr;
  if (kids->is_ref()) return read_from(*kids, kDescendants);
  const model::Array* arr = kids->if_array();
  if (arr && !arr->empty() && (*arr)[0].is_ref()) return read_from((*arr)[0], kDescendant);
  return nullptr;
}

// What a simple font's /Widths reads as, read once for every font naming
// the array by reference from the same first code over as many codes at
// most. Null when /Widths is no reference (the font reads it itself).
font::SharedWidths shared_simple_widths(const Dict& font_dict, const PDFDocument* doc) {
  const PDFObject* written = model::entry_as_written(font_dict, "Widths");
  if (!doc || !written || !written->is_ref()) return nullptr;
  const std::int64_t first = read_entry(font_dict, "FirstChar", doc).integer().value_or(0);
  const std::size_t limit = font::simple_widths_limit(first, read_entry(font_dict, "LastChar", doc).integer());
  // Outside these codes no element names a code, within them the key
  // holds both: the first code offset into 33 bits, the limit into 17.
  const auto low = -static_cast<std::int64_t>(limits::kMaxCodeRange);
  if (first < low || first > std::int64_t{0xFFFFFFFF}) return font::PDFCIDFont::empty_widths();
  static_assert(limits::kMaxCodeRange <= (1u << 17));
  const std::uint64_t values = static_cast<std::uint64_t>(first - low) << 17 | (limit - 1);
  return document::shared_font_part<document::FontDataKind::SimpleWidths>(
      *doc, *written, document::FontDataVariant{0, nullptr, values},
      [&](const PDFObject& part) -> std::pair<font::SharedWidths, std::size_t> {
        const model::Array* arr = part.if_array();
        if (!arr) return {};
        auto made = std::make_shared<const font::FontWidthMap>(font::read_simple_widths(*arr, first, limit, doc));
        const std::size_t bytes = font::estimate_bytes(*made);
        return {std::move(made), bytes};
      });
}

// Builds one font from its dictionary (already direct).
FontHandle build_font(std::string_view fontid, const Dict& font_dict, const PDFDocument* doc) {
  const bool is_type0 = read_entry(font_dict, "Subtype", doc).is_name("Type0");

  // A Type0 font is read as its descendant with its own /ToUnicode and
  // /Encoding over the descendant's; without a descendant, as itself.
  const Descendant desc = is_type0 ? descendant_font(font_dict, doc) : Descendant{};
  const Dict& spec = desc.dict ? *desc.dict : font_dict;
  const Dict* composite = desc.dict ? &font_dict : nullptr;
  // The dictionary whose `key` the font reads.
  auto own = [&](std::string_view key) -> const Dict& {
    return composite && composite->find(key) != composite->end() ? *composite : spec;
  };
  // With a document, a ToUnicode stream is parsed once for every font
  // naming it; without one, its bytes are read here.
  const font::SharedUnicodeMapPtr shared_map = shared_tounicode(own("ToUnicode"), doc);
  std::optional<model::Bytes> tounicode;
  if (!doc) tounicode = extract_tounicode(own("ToUnicode"), doc);

  // Every value of the font's dictionaries is read through the document.
  const model::ValueResolver* values = doc;
  font::SharedCid2Unicode override;
  if (!is_type0) {
    const font::ValueReader reader(values);
    const DocumentFontData data(doc);
    override = font::simple_font_encoding(spec, reader, &data);
  }
  // An embedded CMap stream is known by the object that holds it, so its
  // entry is taken as written.
  std::optional<font::DynCMap> cmap;
  font::FontParts parts;
  parts.composite = composite;
  if (is_type0) {
    cmap = embedded_cmap(model::entry_as_written(own("Encoding"), "Encoding"), doc);
    parts.w = shared_cid_widths(font_dict, desc, doc);
  } else if (!model::entry_as_written(spec, "W")) {
    parts.widths = shared_simple_widths(spec, doc);
  }

  struct ProgramSource {
    const Dict& spec;
    const PDFDocument* doc;
  } source{spec, doc};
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
      spec, tounicode_source, ttf, is_type0, std::string(fontid), std::move(override), values, std::move(cmap),
      parts));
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
  const ReadValue value = read_value(entry, doc);
  const Dict* font_dict = value.dict();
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

  const ReadValue font_entry = read_entry(resources, "Font", doc);
  if (const Dict* fonts = font_entry.dict()) {
    for (const auto& [fontid, entry] : *fonts) {
      if (FontHandle f = load_font(fontid, entry, doc)) out.fontmap.insert_or_assign(fontid, std::move(f));
    }
  }

  const ReadValue xobject_entry = read_entry(resources, "XObject", doc);
  const Dict* xobjects = xobject_entry.dict();
  if (!xobjects) return out;
  for (const auto& [name, entry] : *xobjects) {
    const ReadValue value = read_value(entry, doc);
    const PDFStream* stream = value.stream();
    if (!stream) continue;
    const SharedObject& holder = value.holder();
    SharedStream kept;
    if (holder && !(doc && stream_has_jbig2_filter(*stream, doc))) {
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

std::optional<model::Bytes> extract_tounicode(const Dict& font_dict, const PDFDocument* doc) {
  return stream_bytes(read_entry(font_dict, "ToUnicode", doc), doc);
}

std::optional<model::Bytes> extract_fontfile2(const Dict& font_dict, const PDFDocument* doc) {
  const ReadValue descriptor = read_entry(font_dict, "FontDescriptor", doc);
  const Dict* fd = descriptor.dict();
  if (!fd) return std::nullopt;
  return stream_bytes(read_entry(*fd, "FontFile2", doc), doc);
}

bool stream_has_jbig2_filter(const PDFStream& stream, const model::ValueResolver* resolver) {
  const ReadValue filter = read_entry(stream, "Filter", resolver);
  if (is_jbig2_name(filter)) return true;
  if (const model::Array* a = filter.array()) {
    for (std::size_t i = 0; i < a->size(); ++i)
      if (is_jbig2_name(read_element(*a, i, resolver))) return true;
  }
  return false;
}

void resolve_jbig2_globals(PDFStream& stream, const PDFDocument& doc) {
  if (!stream_has_jbig2_filter(stream, &doc)) return;
  auto it = stream.attrs.find("DecodeParms");
  if (it == stream.attrs.end()) return;
  it->second = resolve_decode_parms(it->second, doc);
}

PDFObject resolve_decode_parms(PDFObject obj, const PDFDocument& doc) {
  ParmsWalk walk{doc, {}};
  return walk.run(std::move(obj), 0);
}

}  // namespace vantrel::interp
