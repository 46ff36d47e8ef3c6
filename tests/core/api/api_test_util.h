// Documents for the pipeline tests: small made-up ones and corpus files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/page_index.h"
#include "error/error.h"
#include "document_pages/pages_pdf.h"

namespace vantrel::api::test {

using document::pages_test::make_pdf;

// The sample corpus: $VANTREL_CORPUS when set, else the build's default.
inline std::filesystem::path corpus_dir() {
  if (const char* env = std::getenv("VANTREL_CORPUS")) return env;
  return VANTREL_CORPUS_DIR;
}

// A corpus file by name, found anywhere below the corpus; empty when absent.
inline std::filesystem::path corpus_file(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path root = corpus_dir();
  if (!fs::exists(root)) return {};
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().filename() == name) return e.path();
  return {};
}

// `n` pages under one /Pages node, page i showing "Page i" in Helvetica,
// except those listed in `broken`, which ask test builds to fail them (the
// page index lists them, reading them fails with "test fault").
inline std::string text_pages_pdf(std::uint32_t n, const std::set<std::uint32_t>& broken = {}) {
  std::map<std::uint32_t, std::string> objs;
  std::string kids;
  objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objs[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t page = 10 + 2 * i, content = page + 1;
    const std::string box = broken.count(i) ? " /VantrelTestFault (test fault)" : " /MediaBox [0 0 300 200]";
    objs[page] = "<< /Type /Page /Parent 2 0 R" + box + " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                 std::to_string(content) + " 0 R >>";
    objs[content] = document::pages_test::stream_body("BT /F1 12 Tf 20 100 Td (Page " + std::to_string(i) +
                                                      ") Tj ET");
    kids += std::to_string(page) + " 0 R ";
  }
  objs[2] = "<< /Type /Pages /Count " + std::to_string(n) + " /Kids [" + kids + "] >>";
  return make_pdf(objs);
}

inline std::shared_ptr<const document::PDFDocument> open(const std::string& bytes) {
  return document::PDFDocument::new_with_cache(bytes, "", 1024);
}

}  // namespace vantrel::api::test
