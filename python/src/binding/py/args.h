// The argument binder. An entry receives the raw arguments of its call as
// Args, binds them to the parameter names of its text signature, and
// converts each one:
//
//   // "PDFDocument(data, password='', caching=True)\n--\n\n..."
//   py::Bound a = args.bind("PDFDocument", {"data", "password", "caching"}, /*required=*/1);
//   std::string password = a.get<std::string>(1, "");
//   bool caching = a.get<bool>(2, true);
//   auto input = a.convert(0, [](PyObject* o) { return pdf_input_from_py(o); });
//
// bind() takes arguments positionally or by keyword and raises TypeError in
// the interpreter's own wording for missing, surplus, duplicate and
// unexpected arguments. get()/convert() re-raise a TypeError of the
// conversion as TypeError "argument '<name>': <message>" with the first error
// as __cause__; any other error (OverflowError for an out-of-range integer)
// passes unchanged. raw() gives the object as passed, for entries whose own
// messages must stand alone.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "binding/py/convert.h"
#include "binding/py/errors.h"

namespace vantrel::py {

class Bound;

// Replaces a pending TypeError by "argument '<name>': <message>" with the
// original as cause (any other pending error stays), then throws Error. For
// values that arrive outside a call's arguments, such as a setter's.
[[noreturn]] void rethrow_for_argument(const char* name);

// Converts `o` as an argument named `name` would be (the error rule above).
template <class T>
T convert_argument(const char* name, PyObject* o) {
  try {
    return From<T>::convert(o);
  } catch (const Error&) {
    rethrow_for_argument(name);
  }
}

// The arguments of one call, borrowed from the interpreter for its duration.
class Args {
 public:
  // METH_FASTCALL | METH_KEYWORDS form: the keyword values follow the positional ones.
  Args(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept
      : args_(args), nargs_(nargs), kwnames_(kwnames) {}
  // tp_new form: a tuple and an optional dict.
  Args(PyObject* tuple, PyObject* kwargs) noexcept
      : args_(reinterpret_cast<PyTupleObject*>(tuple)->ob_item),
        nargs_(PyTuple_GET_SIZE(tuple)),
        kwdict_(kwargs) {}

  // `name` is how errors name the callable ("decode_text", "PDFDocument.getobj");
  // the first `required` parameters have no default.
  Bound bind(const char* name, std::initializer_list<const char*> params, std::size_t required) const;

 private:
  PyObject* const* args_;
  Py_ssize_t nargs_;
  PyObject* kwnames_ = nullptr;
  PyObject* kwdict_ = nullptr;
};

class Bound {
 public:
  static constexpr std::size_t kMaxParams = 16;

  bool has(std::size_t i) const { return values_[i] != nullptr; }
  // The argument as passed (borrowed), or null when it was left out.
  PyObject* raw(std::size_t i) const { return values_[i]; }

  // A parameter without default (bind() has made sure it is present).
  template <class T>
  T get(std::size_t i) const {
    PyObject* o = values_[i];
    if (!o) missing_default(i);
    try {
      return From<T>::convert(o);
    } catch (const Error&) {
      rethrow_for_argument(i);
    }
  }

  // A parameter with a default, returned when the argument was left out.
  template <class T, class D>
  T get(std::size_t i, D&& fallback) const {
    if (!values_[i]) return T(std::forward<D>(fallback));
    return get<T>(i);
  }

  // Converts a present argument with f(PyObject*), under the same error rule.
  template <class F>
  decltype(auto) convert(std::size_t i, F&& f) const {
    PyObject* o = values_[i];
    if (!o) missing_default(i);
    try {
      return std::forward<F>(f)(o);
    } catch (const Error&) {
      rethrow_for_argument(i);
    }
  }

  // Replaces a pending TypeError by "argument '<name>': <message>" with the
  // original as cause, then throws Error.
  [[noreturn]] void rethrow_for_argument(std::size_t i) const;

 private:
  friend class Args;
  [[noreturn]] void missing_default(std::size_t i) const;

  const char* name_ = "";
  std::size_t count_ = 0;
  std::array<const char*, kMaxParams> params_{};
  std::array<PyObject*, kMaxParams> values_{};
};

}  // namespace vantrel::py
