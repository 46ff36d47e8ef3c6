// Whole pages through the table path: interpreted with the table collector,
// turned into chars and edges, tables found, compared with the tables
// pdfplumber found on the same PDFs (tools/gen_table_fixtures.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "api/page_run.h"
#include "arena/page_arena.h"
#include "document/document.h"
#include "document/page.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"
#include "layout/table/finder.h"
#include "layout/table/page_objects.h"
#include "table/table_fixtures.h"
#include "corpus_files.h"

namespace vantrel::table {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<document::PDFDocument> open(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return document::PDFDocument::new_with_cache(data, "", 1024);
}

void check_page(const fs::path& pdf, std::size_t page_index, const fs::path& dump, bool layout_cases) {
  SCOPED_TRACE(dump.filename().string());
  // The dump's chars and edges are not needed here: the page is read from the PDF.
  arena::PageArena dump_arena;
  TableDump dumped;
  load_table_dump(dump, dump_arena, dumped);
  const std::array<double, 4> page_box = dumped.geom.page_bbox;
  const auto& cases = dumped.cases;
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
  EXPECT_EQ(api::page_has_edges(page, doc, true), !edges.empty());
  for (const TableCase& c : cases) {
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
  if (!fs::exists(contrib)) GTEST_SKIP() << vantrel::test_corpus::absent(contrib);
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
  EXPECT_FALSE(api::page_has_edges(document::PDFPage::get_page_by_index(*doc, 0), doc, false));
}

}  // namespace
}  // namespace vantrel::table
