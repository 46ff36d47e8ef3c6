// Small builders for the layout analysis tests.
#pragma once

#include <string>
#include <vector>

#include "layout/line_box_store.h"
#include "layout/types.h"

namespace vantrel::layout::testing {

inline LTChar ch(double x0, double y0, double x1, double y1, std::string text = "x") {
  return LTChar::builder({x0, y0, x1, y1}, std::move(text), "F", y1 - y0).build();
}

// The element texts of a line, concatenated as they are (no display reordering).
template <class Line>
std::string raw_text(const Line& line) {
  std::string s;
  for (const TextLineElement& e : line.elements) s += e.get_text();
  return s;
}

inline std::string raw_text(const TextLineType& line) {
  return std::visit([](const auto& l) { return raw_text(l); }, static_cast<const TextLineType::variant&>(line));
}

inline std::string raw_text(const TextBoxType& box) {
  return std::visit(
      [](const auto& b) {
        std::string s;
        for (const auto& l : b.lines) s += raw_text(l);
        return s;
      },
      static_cast<const TextBoxType::variant&>(box));
}

// The raw text of arena line `id`.
inline std::string arena_text(const LineBoxStore& a, LineId id) {
  std::string s;
  std::visit(
      [&](const auto& l) {
        for (const ArenaElem& e : l.elements)
          s += std::holds_alternative<CharId>(e) ? a.chars[std::get<CharId>(e).value].text.get()
                                                 : a.annos[std::get<AnnoId>(e).value].get_text();
      },
      a.lines[id.value]);
  return s;
}

}  // namespace vantrel::layout::testing
