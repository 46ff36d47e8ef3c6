/*
 * Adds named values to a module while keeping its __all__ in step: module_all fetches the list, or
 * makes an empty one when the module has none. add appends the name and then sets the attribute.
 * add_function wraps a method definition as a function bound to the module, with the module's
 * __name__ as its module, and adds it.
 */
#include "binding/py/module_add.h"

namespace vantrel::py {

namespace {

Ref module_all(PyObject* module) {
  PyObject* found = PyObject_GetAttrString(module, "__all__");
  if (found) {
    // Owned before the type check, so the reference is dropped when the TypeError is thrown.
    Ref all = Ref::steal(found);
    if (!PyList_Check(found)) {
      PyErr_Format(PyExc_TypeError, "__all__ must be a list, not %s", Py_TYPE(found)->tp_name);
      throw Error{};
    }
    return all;
  }
  // Only a missing attribute means "create one"; any other lookup error propagates.
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_error();
  PyErr_Clear();
  Ref all = own(PyList_New(0));
  check(PyObject_SetAttrString(module, "__all__", all.get()));
  return all;
}

}  // namespace

void add(PyObject* module, const char* name, Ref value) {
  Ref all = module_all(module);
  Ref key = own(PyUnicode_FromString(name));
  check(PyList_Append(all.get(), key.get()));
  check(PyObject_SetAttr(module, key.get(), value.get()));
}

void add_function(PyObject* module, PyMethodDef& def) {
  Ref module_name = own(PyObject_GetAttrString(module, "__name__"));
  Ref fn = own(PyCFunction_NewEx(&def, module, module_name.get()));
  add(module, def.ml_name, std::move(fn));
}

}  // namespace vantrel::py
