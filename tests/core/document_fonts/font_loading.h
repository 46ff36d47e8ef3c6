// Test and benchmark helper: assembles a font from a page's Font resource the
// way the page interpreter will (references behind the entries the
// constructor reads resolved first, the rest read through the document)
// and walks the sample PDFs.
#pragma once

#include "../corpus_files.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/document.h"
#include "error/error.h"
#include "font/pdf_font.h"

namespace vantrel::document::testing {

namespace fs = std::filesystem;
using model::Dict;
using model::PDFObject;

using test_corpus::corpus_pdfs;

// Returns a pointer into `d` itself, or null when the key is absent, so the pointer stays usable
// only while `d` lives and is not modified.
inline const PDFObject* get(const Dict& d, const char* key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : &it->second;
}

// Turns a failing resolution into a default-constructed object instead of letting the PdfError
// escape, so one bad reference does not abort a whole font load or page walk.
inline PDFObject resolve(const PDFDocument& doc, const PDFObject& o) {
  try {
    return doc.resolve(o);
  } catch (const PdfError&) {
    return PDFObject();
  }
}

// Only keys already present are replaced in place; an absent key is not added, and an entry that
// fails to resolve becomes a default object.
inline void resolve_entries(const PDFDocument& doc, Dict& d, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (auto it = d.find(k); it != d.end()) it->second = resolve(doc, it->second);
}

// Both a null pointer and an object that does not resolve to a stream give nullopt; otherwise the
// stream's decoded bytes are returned.
inline std::optional<std::string> stream_data(const PDFDocument& doc, const PDFObject* o) {
  if (o == nullptr) return std::nullopt;
  PDFObject r = resolve(doc, *o);
  if (const auto* s = r.if_stream()) return doc.decode_stream(*s);
  return std::nullopt;
}

// For Type0 fonts the first descendant dictionary becomes the font dictionary; for all other
// subtypes a copy of `font` is used directly.
inline font::PDFCIDFont load_font(const PDFDocument& doc, const std::string& resname, const Dict& font) {
  const PDFObject* subtype = get(font, "Subtype");
  bool is_type0 = subtype && subtype->if_name() && *subtype->if_name() == "Type0";
  Dict font_dict;
  if (is_type0) {
    // An absent DescendantFonts resolves an empty object, so `font_dict` stays empty unless there
    // is a non-empty array whose first element is a dictionary.
    PDFObject kids = resolve(doc, get(font, "DescendantFonts") ? *get(font, "DescendantFonts") : PDFObject());
    if (const auto* arr = kids.if_array(); arr && !arr->empty()) {
      PDFObject first = resolve(doc, (*arr)[0]);
      if (const auto* d = first.if_dict()) font_dict = *d;
    }
    // The outer font's Encoding and ToUnicode overwrite any that the descendant carries.
    for (const char* k : {"Encoding", "ToUnicode"}) {
      if (const auto* v = get(font, k)) font_dict.insert_or_assign(k, *v);
    }
    resolve_entries(doc, font_dict, {"Encoding", "W", "W2", "DW", "DW2", "CIDSystemInfo", "FontDescriptor"});
  } else {
    font_dict = font;
    resolve_entries(doc, font_dict, {"Encoding", "Widths", "W", "FontDescriptor", "FirstChar"});
  }
  // ToUnicode is always read from the outer font, not from `font_dict`, for both the Type0 and the
  // simple case.
  auto tounicode = stream_data(doc, get(font, "ToUnicode"));
  std::optional<std::string> ttf;
  // FontDescriptor was resolved above, so `if_dict` sees it even when it was given by reference;
  // FontFile2 may still be a reference, which `stream_data` resolves.
  if (const auto* fd = get(font_dict, "FontDescriptor"); fd && fd->if_dict()) ttf = stream_data(doc, get(*fd->if_dict(), "FontFile2"));
  // The string views point into the local `tounicode` and `ttf` strings, which live until this
  // call returns.
  return font::PDFCIDFont::new_with_ttf_and_cid2unicode(
      font_dict, tounicode ? std::optional<std::string_view>(*tounicode) : std::nullopt,
      ttf ? std::optional<std::string_view>(*ttf) : std::nullopt, is_type0, resname, nullptr, &doc);
}

// Calls `fn(resource name, font dictionary)` for every font of every page of
// the page tree (inherited Resources honoured; cycles and depth capped).
// Returns the number of pages.
inline std::size_t for_each_page_font(const PDFDocument& doc,
                                      const std::function<void(const std::string&, const Dict&)>& fn) {
  // A catalog without a Pages entry yields zero pages and no callbacks.
  const PDFObject* root = get(doc.catalog(), "Pages");
  if (root == nullptr) return 0;
  // Each pending node carries the Resources inherited from its nearest ancestor that has them, and
  // its depth below the root.
  struct Item {
    PDFObject node;
    PDFObject resources;
    std::size_t depth;
  };
  std::size_t pages = 0;
  // The stack is last-in first-out: kids are pushed in order, so the last kid of a node is visited
  // first.
  std::vector<Item> todo{{*root, PDFObject(), 0}};
  std::unordered_set<std::uint32_t> seen;
  while (!todo.empty()) {
    Item it = std::move(todo.back());
    todo.pop_back();
    if (const auto* ref = it.node.if_ref()) {
      // Only nodes given by reference are tracked, by object number alone, so a page referenced
      // twice, or a cycle, is visited once.
      if (!seen.insert(ref->objid).second) continue;
    }
    PDFObject node = resolve(doc, it.node);
    const Dict* d = node.if_dict();
    // Nodes that do not resolve to a dictionary, and nodes deeper than 64, are dropped together
    // with their subtrees.
    if (d == nullptr || it.depth > 64) continue;
    // A node's own Resources replace the inherited ones as a whole; they are not merged.
    PDFObject res = get(*d, "Resources") ? resolve(doc, *get(*d, "Resources")) : it.resources;
    // A Kids entry makes the node an inner node even if it also looks like a page; if Kids is not
    // an array, the node adds nothing and is not counted.
    if (const auto* kids = get(*d, "Kids")) {
      PDFObject k = resolve(doc, *kids);
      if (const auto* arr = k.if_array())
        for (const auto& kid : *arr) todo.push_back({kid, res, it.depth + 1});
      continue;
    }
    // Every dictionary without Kids counts as a page, whatever its Type says.
    ++pages;
    const Dict* rd = res.if_dict();
    const PDFObject* fonts = rd ? get(*rd, "Font") : nullptr;
    PDFObject fd = fonts ? resolve(doc, *fonts) : PDFObject();
    if (const auto* fdict = fd.if_dict()) {
      // A font shared by several pages is passed to `fn` once per page; entries that do not
      // resolve to a dictionary are skipped.
      for (const auto& [name, ref] : *fdict) {
        PDFObject font = resolve(doc, ref);
        if (const auto* f = font.if_dict()) fn(name, *f);
      }
    }
  }
  return pages;
}

}  // namespace vantrel::document::testing
