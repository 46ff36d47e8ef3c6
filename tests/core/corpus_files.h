// The sample PDFs shared by the corpus tests and benchmarks, in a fixed order.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::test_corpus {

// Every .pdf below the corpus directory, sorted; empty when it is absent.
inline std::vector<std::filesystem::path> corpus_pdfs() {
  namespace fs = std::filesystem;
  std::vector<fs::path> out;
  const fs::path root(VANTREL_CORPUS_DIR);
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".pdf") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Why a test that needs `what`, the corpus or a part of it, skips: the corpus
// is not in the repository but beside the checkout.
inline std::string absent(const std::filesystem::path& what = VANTREL_CORPUS_DIR) {
  return "needs the sample corpus (../shared/corpus beside the checkout); " + what.string() + " is absent";
}

}  // namespace vantrel::test_corpus
