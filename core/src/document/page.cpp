/*
 * Turns page dictionaries into PDFPage records and carries inheritable page-tree attributes down
 * to them. Each InheritedNode holds the /Resources, /MediaBox, /CropBox and /Rotate that one
 * /Pages node states, linked to its parent's node. resolve walks up that chain, and apply_to
 * copies the nearest values into a page dictionary only where its keys are missing. from_attrs
 * then reads boxes, rotation, user unit, annotations and resources from the completed dictionary,
 * using defaults where entries are unreadable. /Contents is decoded again on each call, capped at
 * a total byte budget, and a repeated reference reuses the bytes decoded the first time.
 */
#include "document/page.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "document/document.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "model/hash.h"

namespace vantrel::document {

using model::Dict;
using model::PDFObject;

namespace {

// Returns a copy of the value as stored, with references left unresolved, or nothing when the key
// is absent.
std::optional<PDFObject> entry(const Dict& d, std::string_view key) {
  auto it = d.find(key);
  if (it == d.end()) return std::nullopt;
  return it->second;
}

}  // namespace

InheritedNode::InheritedNode(Shared parent, std::optional<PDFObject> resources, std::optional<PDFObject> mediabox,
                             std::optional<PDFObject> cropbox, std::optional<PDFObject> rotate)
    : parent_(std::move(parent)),
      resources_(std::move(resources)),
      mediabox_(std::move(mediabox)),
      cropbox_(std::move(cropbox)),
      rotate_(std::move(rotate)) {}

InheritedNode::~InheritedNode() = default;

// A node records only what this dictionary itself states; an absent key stays empty so that
// resolution falls through to the parent.
InheritedNode::Shared InheritedNode::from_dict(Shared parent, const Dict& dict) {
  return std::make_shared<const InheritedNode>(std::move(parent), entry(dict, "Resources"), entry(dict, "MediaBox"),
                                               entry(dict, "CropBox"), entry(dict, "Rotate"));
}

// Follows parent_ upward and returns the first node whose field, chosen by member pointer, is set.
// For example, a page node without /MediaBox under a parent without one, under a root that has
// one, gets the root's. The pointer refers into that node, so it stays valid while the chain is
// held.
const PDFObject* InheritedNode::resolve(Field f) const noexcept {
  for (const InheritedNode* n = this; n; n = n->parent_.get())
    if (const auto& v = n->*f) return &*v;
  return nullptr;
}

const PDFObject* InheritedNode::resolve_resources() const noexcept { return resolve(&InheritedNode::resources_); }
const PDFObject* InheritedNode::resolve_mediabox() const noexcept { return resolve(&InheritedNode::mediabox_); }
const PDFObject* InheritedNode::resolve_cropbox() const noexcept { return resolve(&InheritedNode::cropbox_); }
const PDFObject* InheritedNode::resolve_rotate() const noexcept { return resolve(&InheritedNode::rotate_); }

void InheritedNode::apply_to(Dict& dest) const {
  // All four lookups are resolved before anything is inserted, each walking the chain once.
  const std::pair<const char*, const PDFObject*> inherited[] = {
      {"Resources", resolve_resources()},
      {"MediaBox", resolve_mediabox()},
      {"CropBox", resolve_cropbox()},
      {"Rotate", resolve_rotate()},
  };
  for (const auto& [key, value] : inherited)
    if (value && dest.find(std::string_view(key)) == dest.end()) dest.emplace(key, *value);
}

// Worked values: -90 gives 270, 450 gives 810 % 360 = 90, -450 gives -90 because the remainder
// keeps the dividend's sign.
std::int64_t normalize_rotation(std::int64_t r) noexcept {
  // Adding in unsigned arithmetic makes a value near INT64_MAX wrap instead of overflowing, which
  // would be undefined for signed integers.
  const auto sum = static_cast<std::int64_t>(static_cast<std::uint64_t>(r) + 360u);
  return sum % 360;
}

std::optional<Box> PDFPage::parse_box(const Dict& attrs, std::string_view key, const PDFDocument& doc) {
  auto it = attrs.find(key);
  if (it == attrs.end()) return std::nullopt;
  return parse_box_obj(it->second, doc);
}

// read_value resolves a reference to the array; an array of any length other than four, or with a
// non-number element, gives nothing.
std::optional<Box> PDFPage::parse_box_obj(const PDFObject& obj, const PDFDocument& doc) {
  const model::ReadValue value = model::read_value(obj, &doc);
  const model::Array* a = value.array();
  Box box{};
  if (!a || a->size() != 4 || !model::read_numbers(*a, box, &doc)) return std::nullopt;
  return box;
}

Box default_mediabox() noexcept { return Box{0.0, 0.0, 612.0, 792.0}; }

PDFPage PDFPage::from_attrs(std::uint32_t pageid, Dict attrs, std::optional<std::string> label,
                            const PDFDocument& doc) {
#ifdef VANTREL_TEST_HOOKS
  // Test builds only: a page that asks to fail does, so that the pipelines'
  // handling of a failing page stays testable (no page content fails one).
  if (auto it = attrs.find(std::string_view("VantrelTestFault")); it != attrs.end())
    if (const model::Bytes* text = it->second.if_string()) throw PdfError::syntax(*text);
#endif
  // The media box is settled first because the crop box falls back to it.
  PDFPage page;
  page.mediabox = parse_box(attrs, "MediaBox", doc);
  if (!page.mediabox) page.mediabox = default_mediabox();
  page.cropbox = parse_box(attrs, "CropBox", doc);
  // After this step both mediabox and cropbox are always set; bleed, trim and art boxes stay empty
  // when unreadable.
  if (!page.cropbox) page.cropbox = page.mediabox;
  page.bleedbox = parse_box(attrs, "BleedBox", doc);
  page.trimbox = parse_box(attrs, "TrimBox", doc);
  page.artbox = parse_box(attrs, "ArtBox", doc);

  // A missing or non-integer /Rotate leaves the rotation at 0.
  if (auto rotate = model::read_entry(attrs, "Rotate", &doc).integer()) page.rotate = normalize_rotation(*rotate);

  // A missing or non-numeric /UserUnit keeps 1.0.
  if (auto unit = model::read_entry(attrs, "UserUnit", &doc).number()) page.user_unit = *unit;

  // /Annots is kept as stored, possibly as an unresolved reference.
  if (auto it = attrs.find(std::string_view("Annots")); it != attrs.end()) page.annots = it->second;

  // Unreadable resources leave the page without any.
  const model::ReadValue resources = model::read_entry(attrs, "Resources", &doc);
  if (const Dict* d = resources.dict()) page.resources = *d;

  // attrs is moved into the page only now, because every earlier step reads from it.
  page.pageid = pageid;
  page.attrs = std::move(attrs);
  page.label = std::move(label);
  return page;
}

std::vector<model::SharedBytes> PDFPage::parse_contents_shared(const Dict& attrs, const PDFDocument& doc) {
  std::vector<model::SharedBytes> out;
  auto it = attrs.find(std::string_view("Contents"));
  if (it == attrs.end()) return out;
  // The content presented so far: past the cap the rest is dropped, as for a
  // damaged stream (the part that crosses it is cut).
  std::size_t left = limits::kMaxPageContentBytes;
  // `left` is the remaining budget. With a cap of C, a first stream of C-10 bytes and a second of
  // 50, the second is sliced to 10 bytes, `left` reaches 0, and every later part is ignored.
  auto add = [&](model::SharedBytes bytes) {
    if (left == 0) return;
    if (bytes.size() > left) bytes = bytes.slice(0, left);
    left -= bytes.size();
    out.push_back(std::move(bytes));
  };
  // An unresolvable or undecodable /Contents gives a page without content;
  // an unreadable part of an array is left out, and the others still count.
  auto decode = [&doc](const model::PDFStream& s) -> std::optional<model::SharedBytes> {
    try {
      return model::SharedBytes::from_string(doc.decode_content_stream(s));
    } catch (const PdfError&) {
      return std::nullopt;
    }
  };
  // After resolution, /Contents is either one stream or an array of parts; anything else yields an
  // empty list.
  const model::ReadValue contents = model::read_value(it->second, &doc);
  if (const model::PDFStream* s = contents.stream()) {
    if (std::optional<model::SharedBytes> bytes = decode(*s)) add(std::move(*bytes));
  } else if (const model::Array* a = contents.array()) {
    // A stream listed again shares the bytes decoded the first time.
    std::unordered_map<std::uint32_t, model::SharedBytes, model::SeededIntHash> decoded;
    for (const PDFObject& e : *a) {
      // Stops early once the budget is spent, so the remaining parts are never resolved or
      // decoded.
      if (left == 0) break;
      const model::PDFObjRef* ref = e.if_ref();
      if (ref) {
        // Only parts given by reference are remembered, keyed by object number; a direct stream is
        // decoded each time it appears.
        if (auto hit = decoded.find(ref->objid); hit != decoded.end()) {
          add(hit->second);
          continue;
        }
      }
      const model::ReadValue part = model::read_value(e, &doc);
      // A part that resolves to something other than a stream is skipped like an undecodable one.
      std::optional<model::SharedBytes> bytes = part.stream() ? decode(*part.stream()) : std::nullopt;
      if (!bytes) continue;
      // The unsliced bytes are remembered, so a later repeat is cut again by add against whatever
      // budget is left then.
      if (ref) decoded.emplace(ref->objid, *bytes);
      add(std::move(*bytes));
    }
  }
  return out;
}

// Each shared view is copied into owned Bytes, so repeated streams are duplicated here.
std::vector<model::Bytes> PDFPage::parse_contents(const Dict& attrs, const PDFDocument& doc) {
  std::vector<model::Bytes> out;
  for (const model::SharedBytes& b : parse_contents_shared(attrs, doc)) out.emplace_back(b.view());
  return out;
}

// Reads the stored attrs, which include inherited entries, and decodes anew on every call.
std::vector<model::Bytes> PDFPage::get_contents(const PDFDocument& doc) const {
  return parse_contents(attrs, doc);
}

std::vector<model::SharedBytes> PDFPage::get_contents_shared(const PDFDocument& doc) const {
  return parse_contents_shared(attrs, doc);
}

}  // namespace vantrel::document
