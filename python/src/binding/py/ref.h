// Owned references. Every PyObject* that a function keeps beyond the call
// that handed it over lives in a Ref, so that early returns and C++
// exceptions cannot leak or double-free it.
//
//   py::Ref s = py::own(PyUnicode_FromString("x"));  // new reference, throws on null
//   py::Ref b = py::Ref::borrow(arg);                 // keeps a borrowed object alive
//   return s;                                         // entries return Ref
//
// Like every use of a Python object, copying or dropping a non-empty Ref
// needs the GIL.
#pragma once

#include <utility>

#include "binding/py/capi.h"

namespace vantrel::py {

class Ref {
 public:
  Ref() noexcept = default;
  // Adopts a new reference (or null).
  static Ref steal(PyObject* o) noexcept {
    Ref r;
    r.p_ = o;
    return r;
  }
  // Takes a reference of its own to a borrowed object (or null).
  static Ref borrow(PyObject* o) noexcept {
    Py_XINCREF(o);
    return steal(o);
  }

  Ref(const Ref& o) noexcept : p_(o.p_) { Py_XINCREF(p_); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() { Py_XDECREF(p_); }

  PyObject* get() const noexcept { return p_; }
  // Hands the reference to the caller (a C API function that steals, or the
  // interpreter as an entry's result).
  PyObject* release() noexcept { return std::exchange(p_, nullptr); }
  void reset() noexcept { Py_CLEAR(p_); }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  PyObject* p_ = nullptr;
};

// For tp_traverse of binding types: visits a held reference.
inline int visit(const Ref& r, visitproc visit_fn, void* arg) {
  return r ? visit_fn(r.get(), arg) : 0;
}

}  // namespace vantrel::py
