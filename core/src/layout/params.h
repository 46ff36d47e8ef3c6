// LAParams: the parameters of layout analysis, a plain value copied freely.
// The fields can be set directly (tests, internal callers); callers that
// take them from a user go through create(), which refuses an out-of-range
// boxes_flow before any analysis sees it. The member defaults below are the
// only place the defaults are written: the extraction entry points and the
// Python class take theirs from a default-constructed record.
#pragma once

#include <optional>
#include <string_view>

namespace vantrel::layout {

// The analysis itself reads whatever the record holds.
struct LAParams {
  // Characters share a line only when they overlap by more than this
  // fraction of the smaller height (width for vertical text).
  double line_overlap = 0.5;
  // Characters share a line only when their gap is below this multiple of
  // the larger width (height for vertical text).
  double char_margin = 2.0;
  // A line joins a neighbour's box within this multiple of its height
  // (width for vertical lines) above or below (beside) it.
  double line_margin = 0.5;
  // A space goes before a character whose gap to the previous one exceeds
  // this multiple of the larger of its width and height.
  double word_margin = 0.1;
  // Absent: boxes ordered by position. Present (-1 ... +1): hierarchical
  // grouping, tilting reading order from column-first (-1) to row-first (+1).
  std::optional<double> boxes_flow = 0.5;
  bool detect_vertical = false;
  // Also analyse the text inside figures (their characters become lines and
  // boxes of the figure); off, figures keep their characters as they are.
  bool all_texts = false;

  // The one refusal of create(), as shown to the user.
  static constexpr std::string_view kBoxesFlowMessage =
      "boxes_flow should be None, or a number between -1 and +1";

  // Null when the values are acceptable, else the message of the refusal.
  // Lets a binding raise its own argument error with the exact text.
  static const char* check(std::optional<double> boxes_flow) noexcept;

  // `values`, once checked; written with designated fields
  // (create({.char_margin = 1.5, .boxes_flow = std::nullopt})) so that no two
  // numbers or flags can trade places unnoticed. Throws PdfError of kind
  // InvalidArgument whose text() is kBoxesFlowMessage when boxes_flow is
  // present and not within -1 ... +1 (NaN included): a bad argument of the
  // caller, which the Python layer raises as ValueError with that text, never
  // as an internal fault.
  static LAParams create(const LAParams& values);
};

}  // namespace vantrel::layout
