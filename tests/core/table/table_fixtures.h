// Fixtures shared by the table tests and benchmarks: rules built by hand,
// and the dumps tools/gen_table_fixtures.py writes of what pdfplumber read
// from a PDF (page box, chars, edges) and the tables it found per settings.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "arena/page_arena.h"
#include "layout/table/finder.h"

namespace vantrel::table {

inline EdgeObj h_edge(double x0, double x1, double y, std::string_view type = edge_type::kLine) {
  EdgeObj e;
  e.x0 = x0;
  e.x1 = x1;
  e.top = e.bottom = y;
  e.width = x1 - x0;
  e.orientation = Orientation::Horizontal;
  e.object_type = type;
  return e;
}

inline EdgeObj v_edge(double x, double top, double bottom, std::string_view type = edge_type::kLine) {
  EdgeObj e;
  e.x0 = e.x1 = x;
  e.top = top;
  e.bottom = bottom;
  e.height = bottom - top;
  e.orientation = Orientation::Vertical;
  e.object_type = type;
  return e;
}

inline std::string unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// The edge type's static text (an EdgeObj only ever points at those).
inline std::string_view static_edge_type(const std::string& t) {
  for (std::string_view s : {edge_type::kLine, edge_type::kRectEdge, edge_type::kCurveEdge, edge_type::kWordEdge,
                             edge_type::kExplicitEdge}) {
    if (s == t) return s;
  }
  return edge_type::kLine;
}

struct TableCase {
  std::string name;
  TableSettings settings;
  std::vector<ExtractedTable> expected;
};

struct TableDump {
  PageGeometry geom;
  std::vector<CharObj> chars;
  std::vector<EdgeObj> edges;
  std::vector<TableCase> cases;
};

// Reads a dump into `out`, char texts interned in `arena`; false when the
// file cannot be opened.
inline bool load_table_dump(const std::filesystem::path& path, arena::PageArena& arena, TableDump& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::string kind;
    ss >> kind;
    if (kind == "page") {
      for (double& v : out.geom.page_bbox) ss >> v;
      // pdfplumber's page box is the mediabox here (top-left frame, origin 0).
      out.geom.mediabox = out.geom.page_bbox;
    } else if (kind == "case") {
      out.cases.emplace_back();
      ss >> out.cases.back().name;
    } else if (kind == "setting") {
      std::string k, v;
      ss >> k >> v;
      TableSettings& s = out.cases.back().settings;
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
      out.chars.push_back(c);
    } else if (kind == "edge") {
      EdgeObj e;
      std::string o, type;
      ss >> e.x0 >> e.x1 >> e.top >> e.bottom >> e.width >> e.height >> o >> type;
      if (o == "h") e.orientation = Orientation::Horizontal;
      else if (o == "v") e.orientation = Orientation::Vertical;
      e.object_type = static_edge_type(type);
      out.edges.push_back(e);
    } else if (kind == "table") {
      out.cases.back().expected.emplace_back();
    } else if (kind == "row") {
      ExtractedRow row;
      std::string slot;
      while (ss >> slot) row.emplace_back(slot == "-" ? std::nullopt : std::optional(unhex(slot.substr(1))));
      out.cases.back().expected.back().push_back(std::move(row));
    }
  }
  return true;
}

// Tables as text, so a mismatch shows both sides whole.
inline std::string show(const std::vector<ExtractedTable>& tables) {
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

}  // namespace vantrel::table
