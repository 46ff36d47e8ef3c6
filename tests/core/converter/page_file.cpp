/*
 * Reads the line format declared in page_file.h into layout pages. parse_pages splits each line
 * into whitespace tokens and drops blank and # lines. The Parser then walks the token lines with a
 * cursor: each page line starts a page, and parse_items fills it, descending into figures,
 * textlines, textboxes and group lists, each of which reads lines up to its own "end". Textboxes
 * are kept by index in a per-page map, so later boxref lines in a group can copy them. Any
 * malformed line throws std::runtime_error through fail().
 */
#include "page_file.h"

#include <map>
#include <sstream>
#include <stdexcept>

namespace vantrel::converter::test {

using namespace layout;

namespace {

// "~" stands for the empty text, because splitting on whitespace can never produce an empty token.
// A "%" followed by two more characters is read as a hexadecimal byte, so "%20" gives a blank. A
// "%" with fewer than two characters after it is kept as is.
std::string unescape(const std::string& tok) {
  if (tok == "~") return {};
  std::string out;
  for (std::size_t i = 0; i < tok.size(); ++i) {
    if (tok[i] == '%' && i + 2 < tok.size()) {
      // std::stoi throws std::invalid_argument when the two characters do not start with a hex
      // digit.
      out.push_back(static_cast<char>(std::stoi(tok.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(tok[i]);
    }
  }
  return out;
}

struct Parser {
  // One token vector per kept line; none is empty, so t[0] is always valid.
  std::vector<std::vector<std::string>> lines;
  // Index of the next line to read.
  std::size_t at = 0;

  [[noreturn]] void fail(const std::string& why) const {
    // next() has already advanced at, so the number is the 1-based position of the failing line
    // among the kept lines. Blank and comment lines are dropped, so it can differ from the line in
    // the source text.
    throw std::runtime_error("page file line " + std::to_string(at) + ": " + why);
  }
  const std::vector<std::string>& next() {
    if (at >= lines.size()) fail("unexpected end");
    return lines[at++];
  }
  static double num(const std::string& s) { return std::stod(s); }

  LTChar parse_char(const std::vector<std::string>& t) {
    // Eight tokens are the keyword plus seven fields; the factory takes TEXT (t[7]) before FONT
    // (t[6]).
    if (t.size() != 8) fail("char needs 7 fields");
    return LTChar::with_colors_matrix({num(t[1]), num(t[2]), num(t[3]), num(t[4])}, unescape(t[7]), unescape(t[6]),
                                      num(t[5]), true, 0, utils::MATRIX_IDENTITY, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt);
  }

  template <class Line>
  Line parse_line_body(const std::vector<std::string>& head) {
    // Characters and annos are read until "end", and any other keyword fails. The header's box is
    // set after them, so the line keeps that box whatever its characters span.
    Line line(0.1);
    for (;;) {
      const auto& t = next();
      if (t[0] == "end") break;
      if (t[0] == "char") {
        line.add_element(parse_char(t));
      } else if (t[0] == "anno") {
        line.add_element(LTAnno(unescape(t.at(1))));
      } else {
        fail("in a textline: " + t[0]);
      }
    }
    line.set_bbox({num(head.at(2)), num(head.at(3)), num(head.at(4)), num(head.at(5))});
    return line;
  }

  TextLineType parse_textline(const std::vector<std::string>& head) {
    // "v" selects a vertical line; any other value gives a horizontal one.
    if (head.at(1) == "v") return parse_line_body<LTTextLineVertical>(head);
    return parse_line_body<LTTextLineHorizontal>(head);
  }

  TextBoxType parse_textbox(const std::vector<std::string>& head) {
    // Both box kinds are built, but only the one the header picks is returned. A textline whose
    // direction differs from the box makes std::get throw std::bad_variant_access.
    const bool vertical = head.at(1) == "v";
    LTTextBoxHorizontal h;
    LTTextBoxVertical v;
    for (;;) {
      const auto& t = next();
      if (t[0] == "end") break;
      if (t[0] != "textline") fail("in a textbox: " + t[0]);
      TextLineType line = parse_textline(t);
      if (vertical) {
        v.add(std::get<LTTextLineVertical>(std::move(line)));
      } else {
        h.add(std::get<LTTextLineHorizontal>(std::move(line)));
      }
    }
    // The index comes from the header's third token and is cast to 32 bits.
    const auto index = static_cast<std::int32_t>(std::stol(head.at(2)));
    if (vertical) {
      v.index = index;
      return v;
    }
    h.index = index;
    return h;
  }

  // Items until "end" (or the next page / end of input when top level).
  void parse_items(std::vector<LTItem>& items, bool top, std::map<std::int32_t, TextBoxType>& boxes,
                   std::optional<std::vector<LTTextGroup>>* groups) {
    // At top level a "page" line is left unread for parse_pages, and the end of input ends the
    // page. A nested call must meet its "end", or it fails with "missing end".
    while (at < lines.size()) {
      const auto& t = lines[at];
      if (top && t[0] == "page") return;
      ++at;
      if (t[0] == "end") {
        if (top) fail("stray end");
        return;
      }
      if (t[0] == "char") {
        items.emplace_back(parse_char(t));
      } else if (t[0] == "anno") {
        items.emplace_back(LTAnno(unescape(t.at(1))));
      } else if (t[0] == "curve") {
        std::vector<Point> pts;
        // Coordinates are read in pairs from the third token on; an unpaired last token is
        // ignored.
        for (std::size_t i = 2; i + 1 < t.size(); i += 2) pts.push_back({num(t[i]), num(t[i + 1])});
        items.emplace_back(LTCurve(num(t.at(1)), std::move(pts), true, false, false, std::nullopt, std::nullopt));
      } else if (t[0] == "line") {
        items.emplace_back(LTLine(num(t.at(1)), {num(t.at(2)), num(t.at(3))}, {num(t.at(4)), num(t.at(5))}, true,
                                  false, false, std::nullopt, std::nullopt));
      } else if (t[0] == "rect") {
        items.emplace_back(LTRect(num(t.at(1)), {num(t.at(2)), num(t.at(3)), num(t.at(4)), num(t.at(5))}, true,
                                  false, false, std::nullopt, std::nullopt));
      } else if (t[0] == "image") {
        items.emplace_back(LTImage(unescape(t.at(1)), {num(t.at(2)), num(t.at(3)), num(t.at(4)), num(t.at(5))}, {},
                                   false, 8, {}));
      } else if (t[0] == "figure" || t[0] == "figurebox") {
        // The braces hold X, Y, W, H as the figure line gives them. For figurebox, the component
        // is then replaced with the same four numbers taken as a box.
        LTFigure fig(unescape(t.at(1)), {num(t.at(2)), num(t.at(3)), num(t.at(4)), num(t.at(5))},
                     utils::MATRIX_IDENTITY);
        if (t[0] == "figurebox") fig.container.component = LTComponent(num(t[2]), num(t[3]), num(t[4]), num(t[5]));
        // Nested items get no group list, so "groups" inside a figure fails, but they share the
        // page's box map.
        parse_items(fig.container.items, false, boxes, nullptr);
        items.emplace_back(std::move(fig));
      } else if (t[0] == "textline") {
        items.emplace_back(parse_textline(t));
      } else if (t[0] == "textbox") {
        TextBoxType box = parse_textbox(t);
        // A copy goes into the map before the box is moved into items; a repeated index replaces
        // the earlier box.
        boxes.insert_or_assign(box.box_index(), box);
        items.emplace_back(std::move(box));
      } else if (t[0] == "groups") {
        if (!groups) fail("groups outside a page");
        // Resets the list to empty, so a second groups section replaces the first.
        groups->emplace();
        for (;;) {
          const auto& g = next();
          if (g[0] == "end") break;
          if (g[0] != "group") fail("in groups: " + g[0]);
          (*groups)->push_back(parse_group(g, boxes));
        }
      } else {
        fail("unknown item " + t[0]);
      }
    }
    if (!top) fail("missing end");
  }

  LTTextGroup parse_group(const std::vector<std::string>& head, const std::map<std::int32_t, TextBoxType>& boxes) {
    std::vector<TextGroupElement> elements;
    for (;;) {
      const auto& t = next();
      if (t[0] == "end") break;
      if (t[0] == "group") {
        elements.emplace_back(parse_group(t, boxes));
      } else if (t[0] == "boxref") {
        const auto it = boxes.find(static_cast<std::int32_t>(std::stol(t.at(1))));
        // A boxref resolves only against boxes already parsed on this page, so it must come after
        // its textbox.
        if (it == boxes.end()) fail("unknown box");
        elements.emplace_back(it->second);
      } else {
        fail("in a group: " + t[0]);
      }
    }
    // "v" makes the group vertical. Nested groups are parsed recursively, each up to its own
    // "end".
    return LTTextGroup(std::move(elements), head.at(1) == "v");
  }
};

}  // namespace

std::vector<LTPage> parse_pages(const std::string& text) {
  Parser p;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    std::istringstream ls(raw);
    std::vector<std::string> toks;
    for (std::string tok; ls >> tok;) toks.push_back(tok);
    // A line is a comment when its first token starts with '#'.
    if (toks.empty() || toks[0][0] == '#') continue;
    p.lines.push_back(std::move(toks));
  }
  std::vector<LTPage> pages;
  while (p.at < p.lines.size()) {
    const auto& t = p.next();
    // A page line needs exactly seven tokens: the keyword, the id, four bbox numbers and the
    // rotation.
    if (t[0] != "page" || t.size() != 7) p.fail("expected a page line");
    LTPage page(static_cast<std::int32_t>(std::stol(t[1])),
                {Parser::num(t[2]), Parser::num(t[3]), Parser::num(t[4]), Parser::num(t[5])}, Parser::num(t[6]));
    // A new map for each page, so a boxref cannot reach another page's boxes.
    std::map<std::int32_t, TextBoxType> boxes;
    p.parse_items(page.container.items, true, boxes, &page.container.groups);
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace vantrel::converter::test
