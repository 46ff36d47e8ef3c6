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

LAParams LAParams::create(const LAParams& values) {
  if (const char* msg = check(values.boxes_flow)) throw PdfError::invalid_argument(msg);
  return values;
}

}  // namespace vantrel::layout
