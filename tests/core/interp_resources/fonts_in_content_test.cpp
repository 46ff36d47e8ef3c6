// Fonts of each kind, loaded from a page's resources, reaching the device
// through Tf and the text-showing operators: the codes the device decodes
// and their text.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "document/font_cache.h"
#include "document/page.h"
#include "document_pages/pages_pdf.h"
#include "error/input_limits.h"
#include "font/pdf_font.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "interp/resources.h"

namespace vantrel::interp {
namespace {

using Objects = std::map<std::uint32_t, std::string>;

// Wraps data as a stream object whose /Length is data's byte count; dict adds entries, so "0 0 m"
// with no dict gives "<< /Length 5  >>" followed by the stream body.
std::string stream(std::string_view data, std::string_view dict = "") {
  return "<< /Length " + std::to_string(data.size()) + " " + std::string(dict) + " >>\nstream\n" +
         std::string(data) + "\nendstream";
}

// Builds a ToUnicode CMap with one codespace range and one bfchar line per pair; codes and texts
// are bare hex digits, and the count before beginbfchar is the number of pairs.
std::string tounicode(std::string_view range, std::initializer_list<std::pair<const char*, const char*>> pairs) {
  std::string s = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def\n"
                  "1 begincodespacerange " + std::string(range) + " endcodespacerange\n" +
                  std::to_string(pairs.size()) + " beginbfchar\n";
  for (const auto& [code, text] : pairs) s += std::string("<") + code + "> <" + text + ">\n";
  return s + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// Each shown string as "font: code=text code=text".
class TextDevice : public PDFDevice {
 public:
  // One line per render_string call, in the order the interpreter shows strings.
  std::vector<std::string> shown;
  void render_string(model::PDFTextState& ts, std::span<const PDFTextSeqItem> seq, const model::PDFColorSpace&,
                     const model::PDFGraphicState&) override {
    // With no font set the line is "none:" and carries no codes; a font without a name shows "?".
    std::string line = ts.font ? std::string(ts.font->fontname().value_or("?")) : "none";
    line += ":";
    for (const PDFTextSeqItem& item : seq) {
      // Only byte items are decoded: TJ adjustments such as -250 are skipped, and so is every item
      // when no font is set.
      const std::string* bytes = item.if_bytes();
      if (!bytes || !ts.font) continue;
      // decode splits the bytes into codes by the font's code map; a code with no text is written
      // as "?".
      for (std::uint32_t code : ts.font->decode(*bytes))
        line += " " + std::to_string(code) + "=" + ts.font->to_unichr(code).value_or("?");
    }
    shown.push_back(line);
  }
};

// Objects 1 to 4 are the catalog, page tree, page and content stream; emplace keeps an entry the
// caller already gave one of those numbers, so the caller's own objects should use other numbers.
std::shared_ptr<document::PDFDocument> doc_with(std::string_view resources, std::string_view content, Objects more) {
  more.emplace(1, "<< /Type /Catalog /Pages 2 0 R >>");
  more.emplace(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  more.emplace(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + std::string(resources) +
                      " /Contents 4 0 R >>");
  more.emplace(4, stream(content));
  return document::pages_test::open_objects(more);
}

TEST(FontsInContent, EachKindReachesTheDeviceWithItsCodes) {
  // Five font kinds on one page. Identity-H reads two-byte codes, so <00410102> gives 0x0041 = 65
  // and 0x0102 = 258. The ' operator moves to the next line and then shows its string, so F4 still
  // yields one line.
  auto doc = doc_with(
      "<< /Font << /F1 10 0 R /F2 11 0 R /F3 12 0 R /F4 15 0 R /F5 16 0 R >> >>",
      "BT /F1 10 Tf (A\x80) Tj /F2 10 Tf [(AB) -250 (C)] TJ /F3 10 Tf <00410102> Tj "
      "/F4 10 Tf (AZ) ' /F5 10 Tf (a) Tj ET",
      {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
       {11, "<< /Type /Font /Subtype /TrueType /BaseFont /Tru /ToUnicode 20 0 R >>"},
       {12, "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [13 0 R] "
            "/ToUnicode 21 0 R >>"},
       {13, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /CIDSystemInfo << /Registry (Adobe) "
            "/Ordering (Identity) /Supplement 0 >> /W [65 [500]] >>"},
       {15, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /Encoding 22 0 R "
            "/CharProcs << >> /FontBBox [0 0 1 1] >>"},
       {16, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"},
       {20, stream(tounicode("<00> <FF>", {{"41", "0078"}, {"42", "0079"}}))},
       {21, stream(tounicode("<0000> <FFFF>", {{"0041", "4E2D"}, {"0102", "6587"}}))},
       {22, "<< /Type /Encoding /Differences [65 /B /eacute] >>"}});
  auto page = document::PDFPage::get_page_by_index(*doc, 0);
  PDFResourceManager rm = PDFResourceManager::with_caching(false);
  TextDevice dev;
  PDFPageInterpreter interp{rm, dev};
  interp.process_page(page, doc);
  EXPECT_EQ(dev.shown, (std::vector<std::string>{
                           "Helvetica: 65=A 128=\xE2\x82\xAC",
                           "Tru: 65=x 66=y 67=C",  // 67: not in ToUnicode, from the encoding
                           "Cid: 65=\xE4\xB8\xAD 258=\xE6\x96\x87",
                           "F4: 65=B 90=Z",  // a Type3 font without a name takes its resource name
                           "Times-Roman: 97=a",
                       }));
}

// Eight threads each load the same resources 50 times at once. Every handle must carry the
// ToUnicode text, the document must hold a single built font, and a later load must return that
// same handle.
TEST(FontsInContent, PagesOnManyThreadsShareOneBuiltFont) {
  auto doc = doc_with("<< /Font << /F1 10 0 R >> >>", "BT /F1 1 Tf (A) Tj ET",
                      {{10, "<< /Type /Font /Subtype /TrueType /BaseFont /Shared /ToUnicode 11 0 R >>"},
                       {11, stream(tounicode("<00> <FF>", {{"41", "0061"}}))}});
  const model::Dict res = doc->getobj(3).as_dict().find("Resources")->second.as_dict();
  // Sized in advance so each thread writes only its own slots, t*50 to t*50+49, and the threads
  // need no lock.
  std::vector<FontHandle> seen(8 * 50);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) seen[t * 50 + i] = init_resources(res, doc.get()).fontmap.at("F1");
    });
  for (auto& th : threads) th.join();
  for (const FontHandle& f : seen) {
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->to_unichr(0x41), "a");
  }
  EXPECT_EQ(doc->built_fonts().size(), 1u);
  // Equal handles compare as the same pointer, so this checks that a later load reuses the one
  // built font.
  EXPECT_EQ(seen.back(), init_resources(res, doc.get()).fontmap.at("F1"));
}

TEST(FontsInContent, TheDocumentKeepsABoundedNumberOfFonts) {
  Objects objs;
  std::string fonts = "<< /Font << ";
  // Ten more distinct font objects than the document's font limit, all with the same body but each
  // under its own object number.
  const std::uint32_t n = static_cast<std::uint32_t>(limits::kMaxCachedFonts) + 10;
  for (std::uint32_t k = 0; k < n; ++k) {
    fonts += "/F" + std::to_string(k) + " " + std::to_string(10 + k) + " 0 R ";
    objs.emplace(10 + k, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  }
  fonts += ">> >>";
  // Empty content, so only resource loading is exercised.
  auto doc = doc_with(fonts, "", objs);
  const model::Dict res = doc->getobj(3).as_dict().find("Resources")->second.as_dict();
  PageResources r = init_resources(res, doc.get());
  // Every entry loads even when the document's store of built fonts is full.
  EXPECT_EQ(r.fontmap.size(), n);  // all loaded
  EXPECT_EQ(doc->built_fonts().size(), limits::kMaxCachedFonts);  // not all kept
}

}  // namespace
}  // namespace vantrel::interp
