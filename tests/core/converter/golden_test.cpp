// Every converter and option over the pages of pages/*.txt, compared byte
// for byte with golden/<page file>.<variant>. The same files feed the
// comparison with pdfminer.six in tests/python/test_converter_peer.py.
// VANTREL_UPDATE_GOLDEN=1 rewrites the golden files instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "converter/hocr_converter.h"
#include "converter/html_converter.h"
#include "converter/text_converter.h"
#include "converter/xml_converter.h"
#include "page_file.h"

namespace vantrel::converter::test {
namespace {

namespace fs = std::filesystem;

// The path is built from the VANTREL_SOURCE_DIR macro, so page and golden files are found in the
// source tree wherever the test runs.
const fs::path kDir = fs::path(VANTREL_SOURCE_DIR) / "tests/core/converter";

// The file is read in binary so the comparison is byte for byte. A missing file gives an empty
// string.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using Pages = std::vector<layout::LTPage>;

// Feeds every page in order, then calls close (except on TextConverter), then flush, and only then
// reads the sink. The sink must be the writer moved into c. The pointer stays valid because c owns
// the writer for the whole call.
template <class Conv>
std::string finish(Conv& c, interp::StringWriter* sink, const Pages& pages) {
  for (const auto& p : pages) c.receive_layout(p);
  if constexpr (!std::is_same_v<Conv, TextConverter>) c.close();
  c.flush();
  return sink->out;
}

// The name is also the golden file's suffix.
struct Variant {
  const char* name;
  std::function<std::string(const Pages&)> render;
};

// The list is built once, on the first call.
const std::vector<Variant>& variants() {
  static const std::vector<Variant> v{
      {"text",
       [](const Pages& pages) {
         auto w = std::make_unique<interp::StringWriter>();
         // The raw pointer is taken before the unique_ptr is moved into the converter. After the
         // move, w is empty.
         auto* s = w.get();
         TextConverter c(std::move(w), "utf-8", 1, std::nullopt, false);
         return finish(c, s, pages);
       }},
      {"text-pageno",
       [](const Pages& pages) {
         auto w = std::make_unique<interp::StringWriter>();
         auto* s = w.get();
         // Differs from the "text" variant only in the last argument.
         TextConverter c(std::move(w), "utf-8", 1, std::nullopt, true);
         return finish(c, s, pages);
       }},
      {"xml",
       [](const Pages& pages) {
         auto w = std::make_unique<interp::StringWriter>();
         auto* s = w.get();
         XMLConverter c(std::move(w), "utf-8", 1, std::nullopt);
         return finish(c, s, pages);
       }},
      {"xml-strip",
       [](const Pages& pages) {
         auto w = std::make_unique<interp::StringWriter>();
         auto* s = w.get();
         // Differs from "xml" only in the trailing true.
         XMLConverter c(std::move(w), "utf-8", 1, std::nullopt, true);
         return finish(c, s, pages);
       }},
      {"html",
       [](const Pages& pages) {
         auto w = std::make_unique<interp::StringWriter>();
         auto* s = w.get();
         HTMLConverter c(std::move(w), "utf-8", 1, std::nullopt);
         return finish(c, s, pages);
       }},
      {"html-debug",
       [](const Pages& pages) {
         auto w = std::make_unique<interp::StringWriter>();
         auto* s = w.get();
         auto c = HTMLConverter::with_debug(std::move(w), "utf-8", 1, std::nullopt, 1);
         return finish(c, s, pages);
       }},
      {"html-scale",
       [](const Pages& pages) {
         auto w = std::make_unique<interp::StringWriter>();
         auto* s = w.get();
         auto c = HTMLConverter::with_options(std::move(w), "utf-8", 1, std::nullopt, 1.5, 2.0);
         return finish(c, s, pages);
       }},
      {"html-exact",
       [](const Pages& pages) {
         auto w = std::make_unique<interp::StringWriter>();
         auto* s = w.get();
         HTMLConverter c(std::move(w), "utf-8", 1, std::nullopt);
         // The mode and page-number setting are changed before any page is received.
         c.set_layoutmode("exact");
         c.set_showpageno(false);
         return finish(c, s, pages);
       }},
      {"hocr",
       [](const Pages& pages) {
         auto w = std::make_unique<interp::StringWriter>();
         auto* s = w.get();
         HOCRConverter c(std::move(w), "utf-8", 1, std::nullopt);
         return finish(c, s, pages);
       }},
      {"hocr-strip",
       [](const Pages& pages) {
         auto w = std::make_unique<interp::StringWriter>();
         auto* s = w.get();
         HOCRConverter c(std::move(w), "utf-8", 1, std::nullopt, true);
         return finish(c, s, pages);
       }},
  };
  return v;
}

TEST(ConverterGolden, EveryPageFileAndVariant) {
  // Only the variable's presence counts, so even an empty value or "0" switches to rewriting.
  const bool update = std::getenv("VANTREL_UPDATE_GOLDEN") != nullptr;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kDir / "pages")) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    // Each page file is parsed once, and the same pages are rendered by every variant.
    const Pages pages = parse_pages(read_file(entry.path()));
    for (const Variant& v : variants()) {
      const std::string got = v.render(pages);
      // For example, pages/two_columns.txt with variant xml-strip maps to
      // golden/two_columns.xml-strip.
      const fs::path golden = kDir / "golden" / (entry.path().stem().string() + "." + v.name);
      if (update) {
        fs::create_directories(golden.parent_path());
        // In update mode each golden file is overwritten with no comparison, so the run always
        // passes.
        std::ofstream(golden, std::ios::binary) << got;
        continue;
      }
      // A missing golden file stops the whole test rather than reporting each variant.
      ASSERT_TRUE(fs::exists(golden)) << golden;
      EXPECT_EQ(got, read_file(golden)) << golden;
    }
  }
  // Requiring at least three page files keeps an empty or misplaced directory from passing with
  // nothing compared.
  EXPECT_GE(files, 3);
}

}  // namespace
}  // namespace vantrel::converter::test
