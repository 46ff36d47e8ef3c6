// What the extraction functions share: the `laparams` argument and the list
// of converted pages they return.
#pragma once

#include <vector>

#include "layout/types.h"
#include "params/py_laparams.h"
#include "py/capi.h"
#include "py/ref.h"

namespace vantrel::py {

// None gives null; an LAParams object itself (its range is checked when the
// core parameters are made from it, laparams_to_core); anything else raises
// TypeError "expected LAParams, got <type>".
const PyLAParams* laparams_argument(PyObject* obj);

// A new list of LTPage objects, in the order given.
Ref pages_to_list(std::vector<layout::LTPage> pages);

}  // namespace vantrel::py
