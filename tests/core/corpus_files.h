// The sample PDFs shared by the corpus tests and benchmarks, in a fixed order.
#pragma once

#include <algorithm>
#include <filesystem>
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

}  // namespace vantrel::test_corpus
