// LAParams for Python: the object holds the core's record itself, so the
// defaults, the fields and the range rule have one definition. Attributes
// are checked for type only; the range of boxes_flow is checked when a call
// takes the record for analysis (checked_laparams).
#pragma once

#include <optional>

#include "layout/params.h"
#include "binding/py/capi.h"
#include "binding/py/classes.h"

namespace vantrel::py {

struct PyLAParams {
  layout::LAParams params;

  static ClassSpec class_spec();
};

// The one reader of a `laparams` argument: None gives nothing, an LAParams
// object a copy of its record as it stands (range not checked yet); anything
// else raises TypeError "expected LAParams, got <type>" (inside an argument
// conversion, the binder names the argument).
std::optional<layout::LAParams> laparams_argument(PyObject* obj);

// The record ready for analysis. Raises ValueError with the core's message
// ("boxes_flow should be None, or a number between -1 and +1") when
// boxes_flow is out of range or NaN. Kept apart from the reader because some
// calls report their other arguments' failures before this one.
std::optional<layout::LAParams> checked_laparams(const std::optional<layout::LAParams>& p);

}  // namespace vantrel::py
