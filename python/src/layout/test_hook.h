// Test builds only (VANTREL_TEST_HOOKS): private helpers set on the module
// outside __all__.
#pragma once

#include "py/capi.h"

namespace vantrel::py {

void add_layout_test_hook(PyObject* m);

}  // namespace vantrel::py
