// Adding names to a module. Every name is appended to the module's __all__
// (created on the first addition) before the attribute is set, so __all__
// lists the names in the order they were added.
//
//   py::add(m, "INF", py::new_int(2147483647));
//   py::add_class<PyPDFDocument>(m);        // builds the class, adds it as "PDFDocument"
//   static PyMethodDef decode_text_def = py::method<decode_text>("decode_text", "decode_text(data)\n--\n\n");
//   py::add_function(m, decode_text_def);
#pragma once

#include "binding/py/classes.h"
#include "binding/py/errors.h"
#include "binding/py/ref.h"

namespace vantrel::py {

// Throws Error (TypeError when the module has an __all__ that is not a list).
void add(PyObject* module, const char* name, Ref value);

// `def` must outlive the module (static storage).
void add_function(PyObject* module, PyMethodDef& def);

template <class T>
void add_class(PyObject* module) {
  PyTypeObject* type = type_object<T>();
  add(module, type->tp_name, Ref::borrow(reinterpret_cast<PyObject*>(type)));
}

}  // namespace vantrel::py
