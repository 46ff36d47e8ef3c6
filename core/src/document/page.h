// One page as the interpreter, the pipelines and the Python layer see it, and
// the chain of inheritable attributes that the page tree carries down to it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects.h"

namespace vantrel::document {

class PDFDocument;
class PageIterator;

// x0, y0, x1, y1 as stored in the array; never reordered here.
using Box = std::array<double, 4>;

// The inheritable attributes (/Resources, /MediaBox, /CropBox, /Rotate) of
// one /Pages node, linked to its parent's. Immutable once made; shared by the
// node's children, walk stacks and page-index entries across threads.
class InheritedNode {
 public:
  using Shared = std::shared_ptr<const InheritedNode>;

  // Copies the four entries of `dict` as stored (references stay references).
  static Shared from_dict(Shared parent, const model::Dict& dict);

  // The nearest value of the attribute along the chain, or null.
  const model::PDFObject* resolve_resources() const noexcept;
  const model::PDFObject* resolve_mediabox() const noexcept;
  const model::PDFObject* resolve_cropbox() const noexcept;
  const model::PDFObject* resolve_rotate() const noexcept;

  // Fills in each of the four keys that `dest` lacks; a key `dest` already
  // has is never touched, however malformed its value.
  void apply_to(model::Dict& dest) const;

  const Shared& parent() const noexcept { return parent_; }

  InheritedNode(Shared parent, std::optional<model::PDFObject> resources, std::optional<model::PDFObject> mediabox,
                std::optional<model::PDFObject> cropbox, std::optional<model::PDFObject> rotate);
  ~InheritedNode();

 private:
  using Field = std::optional<model::PDFObject> InheritedNode::*;
  const model::PDFObject* resolve(Field f) const noexcept;

  Shared parent_;
  std::optional<model::PDFObject> resources_;
  std::optional<model::PDFObject> mediabox_;
  std::optional<model::PDFObject> cropbox_;
  std::optional<model::PDFObject> rotate_;
};

class PDFPage {
 public:
  std::uint32_t pageid = 0;  // object number of the page object
  model::Dict attrs;         // with inherited entries filled in; values as stored
  std::optional<std::string> label;
  std::optional<Box> mediabox;
  std::optional<Box> cropbox;
  std::optional<Box> bleedbox;
  std::optional<Box> trimbox;
  std::optional<Box> artbox;
  std::int64_t rotate = 0;
  std::optional<model::PDFObject> annots;
  model::Dict resources;
  double user_unit = 1.0;

  // Builds the record from a page dictionary that inheritance has completed.
  // Never fails: without a readable media box the page is US Letter
  // (default_mediabox), and every other unreadable entry takes its default.
  static PDFPage from_attrs(std::uint32_t pageid, model::Dict attrs, std::optional<std::string> label,
                            const PDFDocument& doc);

  // A box of exactly four numbers (the array and each element may be given
  // by reference); anything else gives nothing.
  static std::optional<Box> parse_box(const model::Dict& attrs, std::string_view key, const PDFDocument& doc);
  static std::optional<Box> parse_box_obj(const model::PDFObject& obj, const PDFDocument& doc);

  // The decoded content streams of /Contents, in order; unreadable parts
  // are skipped silently. Decodes on every call, a stream listed again once
  // per call; at most limits::kMaxPageContentBytes in all (the rest dropped).
  static std::vector<model::Bytes> parse_contents(const model::Dict& attrs, const PDFDocument& doc);
  std::vector<model::Bytes> get_contents(const PDFDocument& doc) const;
  // The same without copies: a stream listed again shares its bytes.
  static std::vector<model::SharedBytes> parse_contents_shared(const model::Dict& attrs, const PDFDocument& doc);
  std::vector<model::SharedBytes> get_contents_shared(const PDFDocument& doc) const;

  // A lazy walk over the document's pages in order (page_tree.cpp).
  static PageIterator create_pages(const PDFDocument& doc);

  // The page at 0-based position `index` of the page index (page_index.cpp).
  // Throws InvalidArgument "page index out of range", SyntaxError "Page
  // object missing dict", or a fetch error.
  static PDFPage get_page_by_index(const PDFDocument& doc, std::size_t index);
};

// The media box of a page that has no readable one: US Letter, 0 0 612 792.
Box default_mediabox() noexcept;

// (r + 360) remainder 360, the remainder taking the dividend's sign; the sum
// wraps like two's complement rather than overflowing.
std::int64_t normalize_rotation(std::int64_t r) noexcept;

}  // namespace vantrel::document
