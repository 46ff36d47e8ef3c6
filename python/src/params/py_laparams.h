// LAParams for Python: a plain record of the seven layout-analysis values,
// checked for type only. Functions that take a `laparams` argument turn it
// into core parameters with laparams_from_py, which is where the range of
// boxes_flow is checked.
#pragma once

#include <optional>

#include "layout/params.h"
#include "py/capi.h"
#include "py/classes.h"

namespace vantrel::py {

struct PyLAParams {
  double line_overlap = 0.5;
  double char_margin = 2.0;
  double line_margin = 0.5;
  double word_margin = 0.1;
  std::optional<double> boxes_flow = 0.5;
  bool detect_vertical = false;
  bool all_texts = false;

  static ClassSpec class_spec();
};

// The core parameters holding the object's seven values. Raises ValueError
// with the core's message ("boxes_flow should be None, or a number between
// -1 and +1") when boxes_flow is out of range or NaN.
layout::LAParams laparams_to_core(const PyLAParams& p);

// For a `laparams` argument: None gives nothing, an LAParams object its core
// parameters (as above); anything else raises TypeError "expected LAParams,
// got <type>" (inside an argument conversion, the binder names the argument).
std::optional<layout::LAParams> laparams_from_py(PyObject* obj);

}  // namespace vantrel::py
