// Test builds only (VANTREL_TEST_HOOKS): private helpers of the converter
// tests, set on the module outside __all__.
#pragma once

#include "py/capi.h"

namespace vantrel::py {

void add_converter_test_hooks(PyObject* m);

}  // namespace vantrel::py
