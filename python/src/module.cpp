// Module entry of _vantrel (placeholder until the binding layer lands).
#define PY_SSIZE_T_CLEAN
#include <Python.h>

static PyModuleDef vantrel_module = {PyModuleDef_HEAD_INIT, "_vantrel", nullptr, -1, nullptr,
                                     nullptr, nullptr, nullptr, nullptr};

PyMODINIT_FUNC PyInit__vantrel(void) {
  PyObject* m = PyModule_Create(&vantrel_module);
  if (!m) return nullptr;
  if (PyModule_AddStringConstant(m, "__version__", "1.1.0") < 0) {
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}
