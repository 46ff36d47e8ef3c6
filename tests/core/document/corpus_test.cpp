// Every sample PDF opens (or fails with a PdfError), and every object its
// cross-reference data list resolves or fails with a PdfError.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/document.h"
#include "error/error.h"
#include "model/shared_bytes.h"

namespace vantrel::document {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus_pdfs() {
  std::vector<fs::path> out;
  const fs::path root(VANTREL_CORPUS_DIR);
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".pdf") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Corpus, EveryFileOpensAndEveryListedObjectResolves) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VANTREL_CORPUS_DIR;
  std::size_t opened = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    std::shared_ptr<PDFDocument> doc;
    try {
      doc = PDFDocument::new_from_mmap_with_cache(model::map_file(path.string()), "", 1024);
    } catch (const PdfError& e) {
      // Encrypted samples need their password; nothing else may fail.
      EXPECT_EQ(e.kind(), ErrorKind::EncryptionError) << e.what();
      continue;
    }
    ++opened;
    EXPECT_FALSE(doc->xrefs().empty());
    for (std::uint32_t id : doc->get_objids()) {
      try {
        auto obj = doc->getobj_shared(id);
        if (const auto* s = obj->if_stream()) (void)doc->decode_stream(*s);
      } catch (const PdfError&) {
      }
    }
  }
  EXPECT_GT(opened, files.size() / 2);
}

}  // namespace
}  // namespace vantrel::document
