// The table finder against pdfplumber on the same characters and edges:
// tools/gen_table_fixtures.py wrote what pdfplumber read from each fixture
// PDF and the tables it found; the finder must find the same cell texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "arena/page_arena.h"
#include "layout/table/finder.h"
#include "table_fixtures.h"

namespace vantrel::table {
namespace {

TEST(PeerFixtures, SameTablesAsPdfplumber) {
  const std::filesystem::path dir = std::filesystem::path(VANTREL_SOURCE_DIR) / "tests/fixtures/tables";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    arena::PageArena arena;
    TableDump f;
    load_table_dump(entry.path(), arena, f);
    EXPECT_FALSE(f.cases.empty()) << entry.path().filename();
    for (const TableCase& c : f.cases) {
      const auto got = extract_tables_from_objects(f.chars, f.edges, f.geom, c.settings, arena);
      EXPECT_FALSE(c.expected.empty()) << entry.path().filename() << " " << c.name;
      EXPECT_EQ(show(got), show(c.expected)) << entry.path().filename() << " " << c.name;
    }
  }
  EXPECT_GE(files, 9);
}

}  // namespace
}  // namespace vantrel::table
