// The tests' way into the interpreter's state that nothing else reads or
// sets: the depth of the save stack and the page's budgets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interp/interpreter.h"

namespace vantrel::interp {

class PDFPageInterpreterTestPeer {
 public:
  static std::size_t gstack_depth(const PDFPageInterpreter& in) noexcept { return in.gstack_.size(); }
  // Replaces what is left of the operator budget (process_page starts each
  // page at kMaxPageOperators).
  static void set_operator_budget(PDFPageInterpreter& in, std::uint64_t n) noexcept { in.ops_left_ = n; }
  // Replaces what is left of the page's marks (kMaxPageMarks).
  static void set_mark_budget(PDFPageInterpreter& in, std::uint64_t n) noexcept { in.marks_left_ = n; }
  // Replaces what is left of the page's bytes (kMaxPageBytes).
  static void set_byte_budget(PDFPageInterpreter& in, std::uint64_t n) noexcept { in.bytes_left_ = n; }
};

}  // namespace vantrel::interp
