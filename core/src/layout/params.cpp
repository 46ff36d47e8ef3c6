#include "layout/params.h"

#include <cmath>
#include <string>

#include "error/error.h"

namespace vantrel::layout {

const char* LAParams::check(std::optional<double> boxes_flow) noexcept {
  // Written so that NaN fails: every comparison with it is false.
  if (boxes_flow && !(std::fabs(*boxes_flow) <= 1.0)) return kBoxesFlowMessage.data();
  return nullptr;
}

LAParams LAParams::create(double line_overlap, double char_margin, double line_margin, double word_margin,
                          std::optional<double> boxes_flow, bool detect_vertical, bool all_texts) {
  if (const char* msg = check(boxes_flow)) throw PdfError::invalid_argument(msg);
  return LAParams{line_overlap, char_margin, line_margin, word_margin, boxes_flow, detect_vertical, all_texts};
}

}  // namespace vantrel::layout
