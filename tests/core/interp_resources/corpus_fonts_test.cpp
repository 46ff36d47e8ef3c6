// Over the sample PDFs: loading every page's resources never fails, and a
// font the document kept from an earlier page answers exactly as a font
// built afresh from the same dictionary does.
#include "../corpus_files.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/page.h"
#include "document/page_tree.h"
#include "error/error.h"
#include "font/pdf_font.h"
#include "interp/resources.h"

namespace vantrel::interp {
namespace {

void expect_same_font(const font::PDFCIDFont& a, const font::PDFCIDFont& b, const std::string& where) {
  EXPECT_EQ(a.fontname(), b.fontname()) << where;
  EXPECT_EQ(a.is_vertical(), b.is_vertical()) << where;
  EXPECT_EQ(a.get_descent(), b.get_descent()) << where;
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  const auto codes = a.decode(bytes);
  ASSERT_EQ(codes, b.decode(bytes)) << where;
  for (std::uint32_t c : codes) {
    ASSERT_EQ(a.to_unichr(c), b.to_unichr(c)) << where << " code " << c;
    ASSERT_EQ(a.char_width(c), b.char_width(c)) << where << " code " << c;
  }
}

TEST(CorpusFonts, KeptFontsAnswerAsFreshOnes) {
  const auto files = test_corpus::corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << vantrel::test_corpus::absent();
  std::size_t fonts = 0, kept_hits = 0;
  for (const auto& path : files) {
    std::shared_ptr<document::PDFDocument> doc;
    try {
      std::FILE* f = std::fopen(path.c_str(), "rb");
      ASSERT_NE(f, nullptr);
      std::string data;
      char buf[65536];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
      std::fclose(f);
      doc = document::PDFDocument::new_with_cache(data, "", 1024);
    } catch (const PdfError&) {
      continue;  // not openable (encrypted with a password, broken)
    }
    document::PageIterator pages(*doc);
    for (int pageno = 0; pageno < 50; ++pageno) {
      std::optional<document::PDFPage> page;
      try {
        page = pages.next();
      } catch (const PdfError&) {
        break;
      }
      if (!page) break;
      // Twice: the second load is served by the document's cache.
      PageResources first = init_resources(page->resources, doc.get());
      PageResources again = init_resources(page->resources, doc.get());
      ASSERT_EQ(first.fontmap.size(), again.fontmap.size());
      for (const auto& [name, font] : again.fontmap) {
        ++fonts;
        if (first.fontmap.at(name) == font) ++kept_hits;
        // A fresh build from the resolved dictionary, bypassing the cache.
        auto it = page->resources.find("Font");
        model::PDFObject entry = doc->resolve(it->second).as_dict().find(name)->second;
        if (entry.is_ref()) entry = doc->resolve(entry);
        FontHandle fresh = load_font(name, entry, doc.get());
        ASSERT_NE(fresh, nullptr);
        expect_same_font(*fresh, *font, path.filename().string() + " " + name);
      }
    }
  }
  EXPECT_GT(fonts, 0u);
  EXPECT_GT(kept_hits, 0u);
}

}  // namespace
}  // namespace vantrel::interp
