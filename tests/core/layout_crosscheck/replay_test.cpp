// Replays pages dumped by tools/crosscheck/layout_crosscheck.py: the characters and
// other items pdfminer.six found on each page, and what its own layout
// analysis made of them. Skipped unless VANTREL_LAYOUT_REPLAY names a dump.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "layout/analysis/analyze.h"

namespace vantrel::layout {
namespace {

// Turns pairs of hex digits into bytes, so "4142" gives the two bytes 0x41 and 0x42. "-" stands
// for an empty text, and a lone last digit is skipped because the loop needs two digits.
std::string unhex(const std::string& h) {
  if (h == "-") return {};
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// Reads the next whitespace-separated token; strtod gives 0.0 when the token is missing or not a
// number.
double num(std::istringstream& in) {
  std::string s;
  in >> s;
  return std::strtod(s.c_str(), nullptr);
}

std::string elements_text(const std::vector<TextLineElement>& elements) {
  std::string s;
  for (const TextLineElement& e : elements) s += e.get_text();
  return s;
}

// Writes each box as its box_index plus a comma and each subgroup in its own parentheses, so box 0
// beside a group of boxes 1 and 2 renders as "(0,(1,2,))".
std::string render_group(const LTTextGroup& g) {
  std::string s = "(";
  for (const TextGroupElement& e : g.elements) {
    if (const auto* b = std::get_if<TextBoxType>(&e))
      s += std::to_string(b->box_index()) + ",";
    else
      s += render_group(*std::get<Owned<LTTextGroup>>(e));
  }
  return s + ")";
}

// The same rendering as the dump script's: {box}, <blank line>, [figure],
// loose characters as they are, then the group tree after "G".
std::string render(const LTLayoutContainer& c) {
  std::string s;
  // Items of any other kind, such as the rects from "O" lines, add nothing to the rendering.
  for (const LTItem& it : c.items) {
    if (const auto* b = std::get_if<TextBoxType>(&it)) {
      s += "{";
      std::visit(
          [&](const auto& box) {
            for (const auto& l : box.lines) s += elements_text(l.elements);
          },
          static_cast<const TextBoxType::variant&>(*b));
      s += "}";
    } else if (const auto* l = std::get_if<TextLineType>(&it)) {
      s += "<" + elements_text(l->elements()) + ">";
    } else if (const auto* ch = std::get_if<LTChar>(&it)) {
      s += ch->text;
    } else if (const auto* a = std::get_if<LTAnno>(&it)) {
      s += a->text;
    } else if (const auto* f = std::get_if<Owned<LTFigure>>(&it)) {
      s += "[" + render((*f)->container) + "]";
    }
  }
  // groups is set only when the analysis built a group tree, so a page without one has no "G".
  if (c.groups) {
    s += "G";
    for (const LTTextGroup& g : *c.groups) s += render_group(g);
  }
  return s;
}

// Drops the structure marks, leaving the page text.
std::string plain(const std::string& r) {
  std::string s;
  // Everything from the last 'G' on is the group tree, so only what comes before it is scanned.
  const auto g = r.find('G') == std::string::npos ? r.size() : r.rfind('G');
  for (std::size_t i = 0; i < g; ++i)
    if (r[i] != '{' && r[i] != '}' && r[i] != '<' && r[i] != '>' && r[i] != '[' && r[i] != ']') s += r[i];
  return s;
}

TEST(LayoutCrosscheck, ReplayPdfminerPages) {
  const char* path = std::getenv("VANTREL_LAYOUT_REPLAY");
  if (!path) GTEST_SKIP() << "VANTREL_LAYOUT_REPLAY not set (see tools/crosscheck/layout_crosscheck.py)";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::ofstream diff(std::string(path) + ".diff");
  std::string line, name;
  LAParams lp;
  // Holds the containers that new items go into: "F" pushes a figure's container and "E" returns
  // to its parent.
  std::vector<LTLayoutContainer*> stack;
  std::unique_ptr<LTLayoutContainer> page;
  int pages = 0, same = 0, same_text = 0;
  std::map<std::string, double> analysis_ms;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag == "P") {
      ls >> name;
      // Each "P" starts a new page and resets the stack to that page alone.
      page = std::make_unique<LTLayoutContainer>(Rect{0, 0, 1, 1});
      stack.assign(1, page.get());
    } else if (tag == "L") {
      lp.line_overlap = num(ls);
      lp.char_margin = num(ls);
      lp.line_margin = num(ls);
      lp.word_margin = num(ls);
      std::string bf;
      ls >> bf;
      lp.boxes_flow = bf == "None" ? std::nullopt : std::optional<double>(std::strtod(bf.c_str(), nullptr));
      int dv = 0, at = 0;
      ls >> dv >> at;
      lp.detect_vertical = dv != 0;
      lp.all_texts = at != 0;
    } else if (tag == "C") {
      const double x0 = num(ls), y0 = num(ls), x1 = num(ls), y1 = num(ls);
      std::string h;
      ls >> h;
      stack.back()->add(LTItem(LTChar::builder({x0, y0, x1, y1}, unhex(h), "F", y1 - y0).build()));
    } else if (tag == "A") {
      std::string h;
      ls >> h;
      stack.back()->add(LTItem(LTAnno(unhex(h))));
    } else if (tag == "O") {
      const double x0 = num(ls), y0 = num(ls), x1 = num(ls), y1 = num(ls);
      stack.back()->add(LTItem(LTRect(0, {x0, y0, x1, y1}, false, false, false, std::nullopt, std::nullopt)));
    } else if (tag == "F") {
      const double x0 = num(ls), y0 = num(ls), x1 = num(ls), y1 = num(ls);
      // A figure takes its origin plus width and height, while characters take both corners.
      LTFigure f("f", Rect{x0, y0, x1 - x0, y1 - y0}, utils::MATRIX_IDENTITY);
      stack.back()->add(LTItem(std::move(f)));
      // Relies on add having appended the figure as the last item, so the pushed pointer is that
      // figure's own container.
      stack.push_back(&std::get<Owned<LTFigure>>(stack.back()->items.back())->container);
    } else if (tag == "E") {
      stack.pop_back();
    } else if (tag == "X") {
      std::string h;
      ls >> h;
      const std::string want = unhex(h);
      // Only analyze is timed, not the rendering. Times are summed under the part of the name
      // after its last ':', or under the whole name when it has none, because rfind's npos plus 1
      // wraps to 0.
      const auto t0 = std::chrono::steady_clock::now();
      analyze(*page, lp);
      analysis_ms[name.substr(name.rfind(':') + 1)] +=
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      const std::string got = render(*page);
      ++pages;
      // An identical rendering also counts as the same text.
      if (got == want) {
        ++same;
        ++same_text;
        continue;
      }
      const bool text_same = plain(got) == plain(want);
      // The bool adds 0 or 1.
      same_text += text_same;
      // Each mismatch goes to the ".diff" file beside the dump, with both renderings under
      // headers.
      diff << "== " << name << (text_same ? " (same text)" : "") << "\n-- pdfminer.six\n" << want << "\n-- ours\n" << got
           << "\n";
      std::cout << "mismatch " << name << (text_same ? " (same text)" : "") << "\n";
    }
  }
  std::cout << "replay: " << pages << " page analyses, " << same << " identical, " << same_text
            << " with the same text\n";
  for (const auto& [variant, ms] : analysis_ms) std::cout << "replay time " << variant << ": " << ms << " ms\n";
  // Only identical renderings pass; same-text counts are reported but not checked.
  EXPECT_EQ(same, pages);
}

}  // namespace
}  // namespace vantrel::layout
