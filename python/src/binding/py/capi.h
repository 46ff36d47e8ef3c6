// The one way the Python layer includes the CPython API: PY_SSIZE_T_CLEAN
// must be defined before the first include of Python.h in every source.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>
