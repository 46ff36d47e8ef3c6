// Whole-document text against pdfminer.six's extract_text (expected texts
// written by tools/crosscheck/text_crosscheck.py). Skipped unless
// VANTREL_TEXT_CROSSCHECK names the index of such a run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "api/high_level.h"
#include "document/document.h"

namespace vantrel::api {
namespace {

// Reads the whole file in binary mode so its bytes are compared exactly.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps empty fields: n separators give n + 1 fields, so "a\t\tb" gives "a", "", "b".
std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

TEST(TextCrosscheck, SamplePdfsAgainstPdfminer) {
  const char* index = std::getenv("VANTREL_TEXT_CROSSCHECK");
  if (!index) GTEST_SKIP() << "VANTREL_TEXT_CROSSCHECK not set (see tools/crosscheck/text_crosscheck.py)";
  std::ifstream in(index);
  ASSERT_TRUE(in) << index;
  std::ofstream diff(std::filesystem::path(index).parent_path() / "diff.txt");
  int runs = 0, same = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // Fields: 0 is the PDF, 1 a label that is only printed, 2 boxes_flow or "None", 3
    // detect_vertical, 4 all_texts, 5 the file with the expected text.
    const auto f = split(line, '\t');
    ASSERT_EQ(f.size(), 6u) << line;
    ExtractOptions opts;
    layout::LAParams lp;
    lp.boxes_flow = f[2] == "None" ? std::nullopt : std::optional<double>(std::strtod(f[2].c_str(), nullptr));
    lp.detect_vertical = f[3] == "1";
    lp.all_texts = f[4] == "1";
    opts.laparams = lp;
    std::string got;
    try {
      auto doc = document::PDFDocument::new_with_cache(slurp(f[0]), "", 1024);
      got = high_level::extract_text_with_document(doc, opts, 1);
    } catch (const std::exception& e) {
      // A failure becomes text, so it counts as one more difference and the run goes on.
      got = std::string("<error: ") + e.what() + ">";
    }
    const std::string want = slurp(f[5]);
    ++runs;
    if (got == want) {
      ++same;
      continue;
    }
    // `i` is the first differing byte. If one text is a prefix of the other, it is the shorter
    // length.
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    // The excerpt starts up to 80 bytes before the first difference and is up to 240 bytes long.
    const std::size_t from = i > 80 ? i - 80 : 0;
    std::cout << "differ " << f[0] << " " << f[1] << " at byte " << i << "\n";
    diff << "== " << f[0] << " " << f[1] << " at byte " << i << " (lengths " << want.size() << ", " << got.size()
         << ")\n-- pdfminer.six\n"
         << want.substr(from, 240) << "\n-- ours\n"
         << got.substr(from, 240) << "\n";
  }
  std::cout << "text: " << runs << " extractions, " << same << " identical\n";
  // Fails only after every line has been compared, with all differences already written to
  // diff.txt.
  EXPECT_EQ(same, runs);
}

}  // namespace
}  // namespace vantrel::api
