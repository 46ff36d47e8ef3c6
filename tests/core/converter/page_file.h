// Pages described in a small line format, read the same way by the golden
// tests here and by the pdfminer.six comparison under tests/python.
//
//   page ID X0 Y0 X1 Y1 ROTATE        starts a page
//   char X0 Y0 X1 Y1 SIZE FONT TEXT
//   anno TEXT
//   curve LW X Y X Y ...
//   line LW X0 Y0 X1 Y1
//   rect LW X0 Y0 X1 Y1
//   image NAME X0 Y0 X1 Y1
//   figure NAME X Y W H               identity matrix; items until "end"
//   figurebox NAME X0 Y0 X1 Y1        the same with the box given as is
//   textline h|v X0 Y0 X1 Y1          chars and annos until "end"
//   textbox h|v INDEX                 textlines until "end"
//   groups                            the page's group list until "end"
//   group h|v                         groups and "boxref INDEX" until "end"
//
// FONT, NAME and TEXT are UTF-8 with %XX escapes (%20 a blank, %0A a line
// feed); "~" is the empty text. Lines starting with # are comments.
#pragma once

#include <string>
#include <vector>

#include "layout/types.h"

namespace vantrel::converter::test {

// Throws std::runtime_error naming the line on malformed input.
std::vector<layout::LTPage> parse_pages(const std::string& text);

}  // namespace vantrel::converter::test
