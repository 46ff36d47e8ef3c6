// The boundary between the interpreter and C++. Every function the
// interpreter calls is noexcept and made by one of the adapters below from a
// plain C++ function that returns a Ref (or void) and throws on failure:
//
//   py::Ref getobj(PyPDFDocument& self, py::Args args);   // method
//   py::Ref decode_text(PyObject* module, py::Args args);  // module function
//   py::Ref pageid(PyPDFPage& self);                       // getter, no-argument method, repr
//   void set_word_margin(PyLAParams& self, PyObject* v);   // setter
//   py::Ref LAParams_new(PyTypeObject* type, py::Args args);  // constructor
//
//   static PyMethodDef methods[] = {
//       py::method<getobj>("getobj", "getobj($self, objid)\n--\n\n"),
//       py::method<close>("close", "close($self)\n--\n\n"),  // F(self): no arguments
//       {}};
//   static PyGetSetDef getset[] = {
//       py::property<pageid>("pageid"),
//       py::property<word_margin, set_word_margin>("word_margin"),
//       {}};
//
// The first parameter picks how `self` is passed: `T&` for a binding type T
// (py/classes.h), `PyObject*` as is. The adapter translates whatever the
// function throws (py/errors.h): py::Error as set, PdfError to ValueError,
// std::bad_alloc to MemoryError, anything else to the internal fault; a
// failure of that translation aborts with "uncaught panic at ffi boundary".
// Before the function runs, the calling thread's storage is claimed
// (claim_thread); MemoryError when it cannot be.
// An empty Ref returned without an exception means "no value" where the
// slot allows it (the end of iteration for tp_iternext).
#pragma once

#include <type_traits>

#include "binding/py/args.h"
#include "binding/py/classes.h"
#include "binding/py/errors.h"

namespace vantrel::py {

// Runs body() -> Ref and hands its reference to the interpreter, or null
// with the Python exception set.
template <class F>
PyObject* guard(F&& body) noexcept {
  if (!claim_thread()) return PyErr_NoMemory();
  try {
    try {
      return std::forward<F>(body)().release();
    } catch (...) {
      set_error_from_current_exception();
      return nullptr;
    }
  } catch (...) {
    abort_at_boundary();
  }
}

// For slots that report failure as -1: body() returns void or int (>= 0).
template <class F>
int guard_int(F&& body) noexcept {
  if (!claim_thread()) {
    PyErr_NoMemory();
    return -1;
  }
  try {
    try {
      if constexpr (std::is_void_v<decltype(body())>) {
        std::forward<F>(body)();
        return 0;
      } else {
        return std::forward<F>(body)();
      }
    } catch (...) {
      set_error_from_current_exception();
      return -1;
    }
  } catch (...) {
    abort_at_boundary();
  }
}

namespace detail {

template <class F>
struct Signature;
template <class R, class S, class... A>
struct Signature<R (*)(S, A...)> {
  using Self = S;
  static constexpr bool kTakesArgs = sizeof...(A) > 0;
};

template <class S>
decltype(auto) self_as(PyObject* o) {
  if constexpr (std::is_same_v<S, PyObject*>) {
    return o;
  } else if constexpr (std::is_same_v<S, PyTypeObject*>) {
    return reinterpret_cast<PyTypeObject*>(o);  // class methods
  } else {
    static_assert(std::is_lvalue_reference_v<S>, "self must be T&, PyObject* or PyTypeObject*");
    return native<std::remove_cvref_t<S>>(o);
  }
}

template <auto F>
using SelfOf = typename Signature<decltype(F)>::Self;

template <auto F>
PyObject* fastcall(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return guard([&] { return F(self_as<SelfOf<F>>(self), Args(args, nargs, kwnames)); });
}

template <auto F>
PyObject* noargs(PyObject* self, PyObject*) noexcept {
  return guard([&] { return F(self_as<SelfOf<F>>(self)); });
}

template <auto F>
PyObject* get(PyObject* self, void*) noexcept {
  return guard([&] { return F(self_as<SelfOf<F>>(self)); });
}

template <auto F>
int set(PyObject* self, PyObject* value, void*) noexcept {
  return guard_int([&] {
    if (!value) raise(PyExc_AttributeError, "can't delete attribute");
    F(self_as<SelfOf<F>>(self), value);
  });
}

template <class C>
PyCFunction as_cfunction(C fn) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn));
}

}  // namespace detail

// A method table entry (also for module functions). F(self, Args) binds its
// own arguments; F(self) takes none, and the interpreter refuses any. Pass
// METH_CLASS for a class method (self is then the class: PyTypeObject*).
template <auto F>
PyMethodDef method(const char* name, const char* doc, int extra_flags = 0) {
  if constexpr (detail::Signature<decltype(F)>::kTakesArgs) {
    return {name, detail::as_cfunction(&detail::fastcall<F>), METH_FASTCALL | METH_KEYWORDS | extra_flags, doc};
  } else {
    return {name, detail::as_cfunction(&detail::noargs<F>), METH_NOARGS | extra_flags, doc};
  }
}

// A read-only attribute, or one with a setter (deleting it raises
// AttributeError "can't delete attribute").
template <auto Get>
PyGetSetDef property(const char* name, const char* doc = nullptr) {
  return {name, &detail::get<Get>, nullptr, doc, nullptr};
}
template <auto Get, auto Set>
PyGetSetDef property(const char* name, const char* doc = nullptr) {
  return {name, &detail::get<Get>, &detail::set<Set>, doc, nullptr};
}

// tp_new of a class with a constructor: F(type, Args). `type` is the class
// being called, a Python subclass for subclassable classes: build the
// instance with make_as<T>(type, ...).
template <auto F>
PyObject* constructor(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return guard([&] { return F(type, Args(args, kwargs)); });
}

// Slots of the form PyObject*(PyObject*): tp_repr, tp_str, tp_iter,
// tp_iternext. For a ClassSpec's `slots`: {Py_tp_repr, py::unary_slot<repr>()}.
template <auto F>
PyObject* unary(PyObject* self) noexcept {
  return guard([&] { return F(detail::self_as<detail::SelfOf<F>>(self)); });
}
template <auto F>
void* unary_slot() {
  return reinterpret_cast<void*>(&unary<F>);
}

}  // namespace vantrel::py
