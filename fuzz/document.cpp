// A whole document from bytes, read the way the Python layer and the
// extraction pipelines read one: pages by index and their labels, content
// and fonts, every listed object resolved and every stream decoded, and the
// page-box repair over the raw bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "document/document.h"
#include "document/page.h"
#include "document/page_index.h"
#include "document/page_labels.h"
#include "document/page_box_repair.h"
#include "error/error.h"
#include "font/pdf_font.h"
#include "model/objects.h"

namespace {

using namespace vantrel;
using model::Dict;
using model::PDFObject;

// Caps on the work one input may ask for, so that each run stays short.
constexpr std::size_t kMaxPages = 32;
constexpr std::size_t kMaxObjects = 2000;
constexpr std::size_t kMaxFontsPerPage = 16;

const PDFObject* get(const Dict& d, std::string_view key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : &it->second;
}

PDFObject resolve(const document::PDFDocument& doc, const PDFObject* o) {
  if (o == nullptr) return PDFObject();
  try {
    return doc.resolve(*o);
  } catch (const PdfError&) {
    return PDFObject();
  }
}

std::optional<std::string> stream_data(const document::PDFDocument& doc, const PDFObject* o) {
  PDFObject r = resolve(doc, o);
  if (const auto* s = r.if_stream()) return doc.decode_stream(*s);
  return std::nullopt;
}

// As the page interpreter assembles a font from a Font resource entry.
void build_font(const document::PDFDocument& doc, const std::string& resname, const Dict& font) {
  const PDFObject* subtype = get(font, "Subtype");
  const bool is_type0 = subtype && subtype->if_name() && *subtype->if_name() == "Type0";
  Dict font_dict;
  if (is_type0) {
    PDFObject kids = resolve(doc, get(font, "DescendantFonts"));
    if (const auto* arr = kids.if_array(); arr && !arr->empty()) {
      PDFObject first = resolve(doc, &(*arr)[0]);
      if (const auto* d = first.if_dict()) font_dict = *d;
    }
    for (const char* k : {"Encoding", "ToUnicode"})
      if (const auto* v = get(font, k)) font_dict.insert_or_assign(k, *v);
  } else {
    font_dict = font;
  }
  for (const char* k : {"Encoding", "Widths", "W", "W2", "DW", "DW2", "CIDSystemInfo", "FontDescriptor", "FirstChar"})
    if (auto it = font_dict.find(k); it != font_dict.end()) it->second = resolve(doc, &it->second);
  auto tounicode = stream_data(doc, get(font, "ToUnicode"));
  std::optional<std::string> ttf;
  if (const auto* fd = get(font_dict, "FontDescriptor"); fd && fd->if_dict())
    ttf = stream_data(doc, get(*fd->if_dict(), "FontFile2"));
  auto f = font::PDFCIDFont::new_with_ttf_and_cid2unicode(
      font_dict, tounicode ? std::optional<std::string_view>(*tounicode) : std::nullopt,
      ttf ? std::optional<std::string_view>(*ttf) : std::nullopt, is_type0, resname, nullptr, &doc);
  for (std::uint32_t cid : f.decode("\x00\x41\x20\xff\x01")) {
    (void)f.to_unichr(cid);
    (void)f.char_width(cid);
    (void)f.char_disp(cid);
  }
}

void read_page(const document::PDFDocument& doc, std::size_t i) {
  document::PDFPage page = document::PDFPage::get_page_by_index(doc, i);
  (void)page.get_contents(doc);
  PDFObject fonts = resolve(doc, get(page.resources, "Font"));
  const auto* fd = fonts.if_dict();
  if (fd == nullptr) return;
  std::size_t n = 0;
  for (const auto& [name, entry] : *fd) {
    if (++n > kMaxFontsPerPage) break;
    PDFObject font = resolve(doc, &entry);
    if (const auto* d = font.if_dict()) build_font(doc, name, *d);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)document::page_box_repair::repair_bytes(input);
  std::shared_ptr<document::PDFDocument> doc;
  try {
    doc = document::PDFDocument::new_with_cache(input, "", 64);
  } catch (const PdfError&) {
    return 0;
  }
  // A page tree whose root cannot be read refuses the pages, not the
  // document: the rest is still read.
  std::size_t pages = 0;
  try {
    pages = doc->page_index().len();
  } catch (const PdfError&) {
  }
  try {
    auto labels = doc->get_page_labels();
    for (std::size_t i = 0; i < kMaxPages && labels.next(); ++i) {
    }
  } catch (const PdfError&) {
  }
  try {
    (void)doc->page_mediaboxes();
  } catch (const PdfError&) {
  }
  for (std::size_t i = 0; i < pages && i < kMaxPages; ++i) {
    try {
      read_page(*doc, i);
    } catch (const PdfError&) {
    }
  }
  std::size_t n = 0;
  for (std::uint32_t objid : doc->get_objids()) {
    if (++n > kMaxObjects) break;
    try {
      model::PDFObject obj = doc->getobj(objid);
      if (const auto* s = obj.if_stream()) (void)doc->decode_stream(*s);
    } catch (const PdfError&) {
    }
  }
  (void)doc->get_trailers();
  (void)doc->get_xref_objids();
  return 0;
}
