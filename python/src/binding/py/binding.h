// The binding layer in one include, for the sources of Python classes and
// functions. What each header gives:
//
//   ref.h        Ref, an owned reference; visit() for tp_traverse
//   errors.h     Error ("a Python exception is set"), own(), check(), raise(),
//                with_prefix() for core errors, the internal-fault class
//   convert.h    From<T> (Python -> C++ under the argument rules), new_str() & co.
//   args.h       Args and Bound: binding arguments by position or keyword
//   classes.h    ClassSpec, make<T>(), make_as<T>(), native<T>(), cast<T>()
//   entry.h      noexcept adapters: method<F>, property<G, S>, constructor<F>, unary_slot<F>
//   borrow.h     ExclusiveUse / SharedUse ("Already borrowed")
//   gil.h        without_gil(), run_attached(), RecursionGuard
//   module_add.h add(), add_class<T>(), add_function(): registering names
//
// A module function, start to end:
//
//   // utils/functions.cpp (format_int_roman_def declared in utils/functions.h)
//   namespace {
//   py::Ref format_int_roman(PyObject*, py::Args args) {
//     py::Bound a = args.bind("format_int_roman", {"value"}, 1);
//     return py::new_str(utils::format_int_roman(a.get<std::int64_t>(0)));
//   }
//   }  // namespace
//   PyMethodDef format_int_roman_def =
//       py::method<format_int_roman>("format_int_roman", "format_int_roman(value)\n--\n\n");
//
//   // utils/register.cpp
//   void register_utils_group(PyObject* m) {
//     py::add_function(m, format_int_roman_def);
//     py::add_class<PyPlane>(m);
//   }
#pragma once

#include "binding/py/args.h"
#include "binding/py/borrow.h"
#include "binding/py/capi.h"
#include "binding/py/classes.h"
#include "binding/py/convert.h"
#include "binding/py/entry.h"
#include "binding/py/errors.h"
#include "binding/py/gil.h"
#include "binding/py/module_add.h"
#include "binding/py/ref.h"
