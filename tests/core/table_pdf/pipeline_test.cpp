// Whole pages through the table path: interpreted with the table collector,
// turned into chars and edges, tables found, compared with the tables
// pdfplumber found on the same PDFs (tools/gen_table_fixtures.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "arena/page_arena.h"
#include "document/document.h"
#include "document/page.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"
#include "layout/table/finder.h"
#include "layout/table/page_objects.h"

namespace vantrel::table {
namespace {

namespace fs = std::filesystem;

std::string unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

struct Case {
  std::string name;
  TableSettings settings;
  std::vector<ExtractedTable> expected;
};

// The settings cases and expected tables of a dump (its chars and edges are
// not needed here: the page is read from the PDF).
std::vector<Case> load_cases(const fs::path& path, std::array<double, 4>& page_box) {
  std::vector<Case> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::string kind;
    ss >> kind;
    if (kind == "page") {
      for (double& v : page_box) ss >> v;
    } else if (kind == "case") {
      cases.emplace_back();
      ss >> cases.back().name;
    } else if (kind == "setting") {
      std::string k, v;
      ss >> k >> v;
      TableSettings& s = cases.back().settings;
      if (k == "vertical_strategy") s.vertical_strategy = v;
      else if (k == "horizontal_strategy") s.horizontal_strategy = v;
      else if (k == "text_layout") s.text_settings.layout = v == "True";
    } else if (kind == "table") {
      cases.back().expected.emplace_back();
    } else if (kind == "row") {
      ExtractedRow row;
      std::string slot;
      while (ss >> slot) row.emplace_back(slot == "-" ? std::nullopt : std::optional(unhex(slot.substr(1))));
      cases.back().expected.back().push_back(std::move(row));
    }
  }
  return cases;
}

std::string show(const std::vector<ExtractedTable>& tables) {
  std::string s;
  for (const auto& t : tables) {
    s += "table\n";
    for (const auto& row : t) {
      for (const auto& cell : row) s += cell ? "[" + *cell + "] " : "None ";
      s += "\n";
    }
  }
  return s;
}

std::shared_ptr<document::PDFDocument> open(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return document::PDFDocument::new_with_cache(data, "", 1024);
}

void check_page(const fs::path& pdf, std::size_t page_index, const fs::path& dump, bool layout_cases) {
  SCOPED_TRACE(dump.filename().string());
  std::array<double, 4> page_box{};
  const auto cases = load_cases(dump, page_box);
  ASSERT_FALSE(cases.empty());
  auto doc = open(pdf);
  const auto page = document::PDFPage::get_page_by_index(*doc, page_index);
  arena::PageArena arena;
  auto rsrcmgr = interp::PDFResourceManager::with_caching(true);
  layout::PDFTableCollector collector(std::nullopt, static_cast<std::int32_t>(page_index + 1), arena);
  interp::PDFPageInterpreter interpreter(rsrcmgr, collector);
  interpreter.process_page(page, doc);
  auto arena_page = collector.take_result();
  ASSERT_TRUE(arena_page.has_value());
  PageGeometry geom;
  geom.page_bbox = page_box;
  ASSERT_TRUE(page.mediabox.has_value());
  for (int i = 0; i < 4; ++i) geom.mediabox[i] = (*page.mediabox)[i];
  const auto [chars, edges] = collect_table_objects_from_arena(*arena_page, geom);
  EXPECT_EQ(page_has_edges(page, doc, true), !edges.empty());
  for (const Case& c : cases) {
    if (c.settings.text_settings.layout && !layout_cases) continue;
    const auto got = extract_tables_from_objects(chars, edges, geom, c.settings, arena);
    EXPECT_EQ(show(got), show(c.expected)) << c.name;
  }
}

fs::path fixtures() { return fs::path(VANTREL_SOURCE_DIR) / "tests/fixtures/tables"; }

// The fixtures use Helvetica without a font descriptor: the core gives its
// glyphs the default descent (-0.25 of the size) where pdfminer.six takes
// Helvetica's own (-0.207), so glyph boxes sit 0.43 units lower. That moves
// no char across a cell border, but can move a word to the next row of a
// layout grid (6.5 units below a cell top rounds to one row, 6.07 to none):
// the layout cases of these PDFs are compared on pdfplumber's own chars only
// (table/peer_fixture_test.cpp).
TEST(TablePipeline, FixturePdfsGiveThePeersTables) {
  for (const char* name : {"grid", "merged", "rect_cells", "text_only"}) {
    check_page(fixtures() / (std::string(name) + ".pdf"), 0, fixtures() / (std::string(name) + ".txt"), false);
  }
}

TEST(TablePipeline, CorpusPagesGiveThePeersTables) {
  const char* env = std::getenv("VANTREL_CORPUS_DIR");
  const fs::path corpus = env ? fs::path(env) : fs::path(VANTREL_CORPUS_DIR);
  const fs::path contrib = corpus / "pdfminer-samples" / "contrib";
  if (!fs::exists(contrib)) GTEST_SKIP() << "no corpus";
  int pages = 0;
  for (const auto& e : fs::directory_iterator(fixtures())) {
    const std::string stem = e.path().stem().string();
    if (e.path().extension() != ".txt" || stem.rfind("corpus-", 0) != 0) continue;
    // corpus-<file>-p<index>
    const auto dash = stem.rfind("-p");
    const std::string file = stem.substr(7, dash - 7) + ".pdf";
    const std::size_t index = std::stoul(stem.substr(dash + 2));
    check_page(contrib / file, index, e.path(), true);
    ++pages;
  }
  EXPECT_GE(pages, 5);
}

TEST(TablePipeline, ProbeSeesNoEdgesOnAPageOfText) {
  auto doc = open(fs::path(VANTREL_SOURCE_DIR) / "tests/fixtures/tables/text_only.pdf");
  EXPECT_FALSE(page_has_edges(document::PDFPage::get_page_by_index(*doc, 0), doc, false));
}

}  // namespace
}  // namespace vantrel::table
