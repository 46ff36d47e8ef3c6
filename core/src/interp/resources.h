// Loading of a resources dictionary (a page's, or a form's before its content
// runs): the font dictionary turned into shared fonts keyed by resource name,
// the XObject dictionary into streams keyed likewise, and the JBIG2 global
// segments of image streams resolved so that the stream is self-contained.
//
// A stream given by reference is shared with the document's resolved object,
// not copied: exporters give every form a resources dictionary of its own
// naming every form of the file, so copies (each with its own dictionary)
// grew with the square of the forms, hundreds of megabytes for a drawing of
// a few hundred. Only a stream that loading changes (JBIG2 globals resolved)
// or one written directly in the dictionary is a copy.
//
// Loading never fails: what cannot be found, resolved or decoded is left out.
// A font that the resources name by reference is built once per document and
// shared afterwards (the document keeps it by object number), since building
// inflates its ToUnicode and FontFile2 streams; the result is the font a fresh
// build would give.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/graphic_state.h"
#include "model/hash.h"
#include "model/objects.h"
#include "model/resolver.h"

namespace vantrel::document {
class PDFDocument;
}

namespace vantrel::interp {

using FontHandle = model::PDFTextState::FontHandle;
using FontMap = std::unordered_map<std::string, FontHandle, model::SeededHash, std::equal_to<>>;
using SharedStream = std::shared_ptr<const model::PDFStream>;
using XObjectMap = std::unordered_map<std::string, SharedStream, model::SeededHash, std::equal_to<>>;

// What one resources dictionary loads into. Immutable once loaded, so the
// interpreter can keep it behind a shared pointer and save and restore it
// around a form by copying the pointer.
struct PageResources {
  model::Dict resources;  // a copy of the dictionary loaded
  FontMap fontmap;
  XObjectMap xobjmap;
  // The object number of each XObject given by reference, which tells forms
  // apart that different resources register under one name.
  std::unordered_map<std::string, std::uint32_t, model::SeededHash, std::equal_to<>> xobjids;

  // Null when the name is absent.
  const FontHandle* find_font(std::string_view name) const;
  const model::PDFStream* find_xobject(std::string_view name) const;
  // The XObject's object number: its reference's, else the stream's own.
  std::optional<std::uint32_t> xobject_objid(std::string_view name) const;
};
using SharedResources = std::shared_ptr<const PageResources>;

// Bytes the loaded resources hold of their own: the dictionary's copy and an
// entry of each map (fonts and streams are shared, so not counted).
std::size_t estimated_size(const PageResources& resources);

// Loads `resources`; `doc` may be null (then no reference is followed and
// no stream is decoded through the document).
PageResources init_resources(const model::Dict& resources, const document::PDFDocument* doc);
SharedResources init_resources_shared(const model::Dict& resources, const document::PDFDocument* doc);

// One font from its entry in the font dictionary (a dictionary, or a
// reference to one); null when the entry is unusable. `fontid` is the
// resource name, the font's name when it has none of its own.
FontHandle load_font(std::string_view fontid, const model::PDFObject& entry, const document::PDFDocument* doc);

// Bytes of the font's ToUnicode stream (decoded through the document when
// there is one, else the stream's decoded data or its raw bytes).
std::optional<model::Bytes> extract_tounicode(const model::Dict& font_dict, const document::PDFDocument* doc);
// Bytes of the font descriptor's FontFile2 stream, read the same way.
std::optional<model::Bytes> extract_fontfile2(const model::Dict& font_dict, const document::PDFDocument* doc);

// Filter is JBIG2Decode (ASCII case ignored), or an array holding it; the
// filter and its elements may be given by reference (model/resolver.h).
bool stream_has_jbig2_filter(const model::PDFStream& stream, const model::ValueResolver* resolver);
// Resolves the JBIG2Globals references of a JBIG2 stream's DecodeParms.
void resolve_jbig2_globals(model::PDFStream& stream, const document::PDFDocument& doc);
// References of a DecodeParms value resolved: the value itself, array
// elements, and the JBIG2Globals entry of dictionaries. A reference met again
// on its own path, or past kMaxTreeDepth levels, stays a reference.
model::PDFObject resolve_decode_parms(model::PDFObject obj, const document::PDFDocument& doc);

}  // namespace vantrel::interp
