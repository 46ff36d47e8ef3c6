// The table finder against pdfplumber on the same characters and edges:
// tools/gen_table_fixtures.py wrote what pdfplumber read from each fixture
// PDF and the tables it found; the finder must find the same cell texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "arena/page_arena.h"
#include "layout/table/finder.h"

namespace vantrel::table {
namespace {

std::string unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

std::string_view static_type(const std::string& t) {
  for (std::string_view s : {edge_type::kLine, edge_type::kRectEdge, edge_type::kCurveEdge, edge_type::kWordEdge,
                             edge_type::kExplicitEdge}) {
    if (s == t) return s;
  }
  return edge_type::kLine;
}

struct Case {
  std::string name;
  TableSettings settings;
  std::vector<ExtractedTable> expected;
};

struct Fixture {
  PageGeometry geom;
  std::vector<CharObj> chars;
  std::vector<EdgeObj> edges;
  std::vector<Case> cases;
};

Fixture load(const std::filesystem::path& path, arena::PageArena& arena) {
  Fixture f;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::string kind;
    ss >> kind;
    if (kind == "page") {
      for (double& v : f.geom.page_bbox) ss >> v;
      // pdfplumber's page box is the mediabox here (top-left frame, origin 0).
      f.geom.mediabox = f.geom.page_bbox;
    } else if (kind == "case") {
      f.cases.emplace_back();
      ss >> f.cases.back().name;
    } else if (kind == "setting") {
      std::string k, v;
      ss >> k >> v;
      TableSettings& s = f.cases.back().settings;
      if (k == "vertical_strategy") s.vertical_strategy = v;
      else if (k == "horizontal_strategy") s.horizontal_strategy = v;
      else if (k == "text_layout") s.text_settings.layout = v == "True";
    } else if (kind == "char") {
      std::string text;
      int upright = 1;
      CharObj c;
      ss >> text >> c.x0 >> c.top >> c.x1 >> c.bottom >> c.doctop >> c.width >> c.height >> c.size >> upright;
      c.text = arena.intern(unhex(text));
      c.upright = upright != 0;
      f.chars.push_back(c);
    } else if (kind == "edge") {
      EdgeObj e;
      std::string o, type;
      ss >> e.x0 >> e.x1 >> e.top >> e.bottom >> e.width >> e.height >> o >> type;
      if (o == "h") e.orientation = Orientation::Horizontal;
      else if (o == "v") e.orientation = Orientation::Vertical;
      e.object_type = static_type(type);
      f.edges.push_back(e);
    } else if (kind == "table") {
      f.cases.back().expected.emplace_back();
    } else if (kind == "row") {
      ExtractedRow row;
      std::string slot;
      while (ss >> slot) {
        if (slot == "-") row.emplace_back(std::nullopt);
        else row.emplace_back(unhex(slot.substr(1)));
      }
      f.cases.back().expected.back().push_back(std::move(row));
    }
  }
  return f;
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

TEST(PeerFixtures, SameTablesAsPdfplumber) {
  const std::filesystem::path dir = std::filesystem::path(VANTREL_SOURCE_DIR) / "tests/fixtures/tables";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    arena::PageArena arena;
    const Fixture f = load(entry.path(), arena);
    EXPECT_FALSE(f.cases.empty()) << entry.path().filename();
    for (const Case& c : f.cases) {
      const auto got = extract_tables_from_objects(f.chars, f.edges, f.geom, c.settings, arena);
      EXPECT_FALSE(c.expected.empty()) << entry.path().filename() << " " << c.name;
      EXPECT_EQ(show(got), show(c.expected)) << entry.path().filename() << " " << c.name;
    }
  }
  EXPECT_GE(files, 9);
}

}  // namespace
}  // namespace vantrel::table
