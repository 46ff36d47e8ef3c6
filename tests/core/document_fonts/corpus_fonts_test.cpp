// Every font of every page of the sample PDFs builds, and answers for every
// code it decodes, without a crash.
#include <gtest/gtest.h>

#include <iostream>

#include "document_fonts/font_loading.h"
#include "model/shared_bytes.h"

namespace vantrel::document {
namespace {

using namespace testing;

struct Counts {
  std::size_t pages = 0, fonts = 0, texts = 0;
};

void exercise(const font::PDFCIDFont& f, Counts& n) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (std::uint32_t cid : f.decode(all + all)) {
    if (f.to_unichr(cid)) ++n.texts;
    (void)f.char_width(cid);
    (void)f.char_disp(cid);
  }
  (void)f.fontname();
  ++n.fonts;
}

TEST(CorpusFonts, EveryFontOfEveryPageBuilds) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << vantrel::test_corpus::absent();
  Counts n;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    std::shared_ptr<PDFDocument> doc;
    try {
      doc = PDFDocument::new_from_mmap_with_cache(model::map_file(path.string()), "", 1024);
    } catch (const PdfError&) {
      continue;  // encrypted samples need their password
    }
    n.pages += for_each_page_font(*doc, [&](const std::string& name, const Dict& font) {
      exercise(load_font(*doc, name, font), n);
    });
  }
  std::cout << n.pages << " pages, " << n.fonts << " fonts, " << n.texts << " codes with text\n";
  EXPECT_GT(n.fonts, 50u);
  EXPECT_GT(n.texts, 0u);
}

}  // namespace
}  // namespace vantrel::document
