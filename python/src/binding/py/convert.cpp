/*
 * Out-of-line conversion helpers: integer extraction through __index__, type and range errors, the
 * tuple and sequence checks behind From<std::array> and From<std::vector>, str to UTF-8, and the
 * C++-to-Python constructors. Each failure sets a Python exception and then throws Error.
 */
#include "binding/py/convert.h"

namespace vantrel::py {

void raise_wrong_type(const char* what, PyObject* got) {
  PyErr_Format(PyExc_TypeError, "expected %s, got %s", what, Py_TYPE(got)->tp_name);
  throw Error{};
}

namespace detail {

std::int64_t to_int64(PyObject* o) {
  // Going through __index__ accepts any integer-like object and refuses floats; a value wider than
  // 64 bits fails below with OverflowError.
  Ref index = own(PyNumber_Index(o));
  long long v = PyLong_AsLongLong(index.get());
  // -1 is also a valid result, so only PyErr_Occurred tells failure apart.
  if (v == -1 && PyErr_Occurred()) throw_error();
  return v;
}

std::uint64_t to_uint64(PyObject* o) {
  Ref index = own(PyNumber_Index(o));
  unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
  // A negative int fails here with OverflowError; the failure sentinel is all ones.
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw_error();
  return v;
}

void raise_int_range(const char* type_name) {
  PyErr_Format(PyExc_OverflowError, "int out of range for %s", type_name);
  throw Error{};
}

void require_tuple(PyObject* o, Py_ssize_t n) {
  if (!PyTuple_Check(o)) {
    PyErr_Format(PyExc_TypeError, "expected a tuple of %zd items, got %s", n, Py_TYPE(o)->tp_name);
    throw Error{};
  }
  if (PyTuple_GET_SIZE(o) != n) {
    PyErr_Format(PyExc_TypeError, "expected a tuple of %zd items, got %zd", n, PyTuple_GET_SIZE(o));
    throw Error{};
  }
}

Py_ssize_t require_sequence(PyObject* o) {
  // A str is itself a sequence and would otherwise be converted one character at a time.
  if (PyUnicode_Check(o)) raise(PyExc_TypeError, "expected a sequence other than str");
  if (!PySequence_Check(o)) raise_wrong_type("a sequence", o);
  Py_ssize_t n = PySequence_Size(o);
  if (n < 0) throw_error();
  return n;
}

std::size_t reserve_for(PyObject* o, Py_ssize_t n) noexcept {
  constexpr Py_ssize_t kClaimed = 4096;
  if (n <= 0) return 0;
  if (PyList_Check(o) || PyTuple_Check(o)) return static_cast<std::size_t>(n);
  // A generator-like sequence claiming 1000000 items reserves 4096, while a list of 10 reserves
  // 10.
  return static_cast<std::size_t>(n < kClaimed ? n : kClaimed);
}

}  // namespace detail

std::string From<std::string>::convert(PyObject* o) {
  if (!PyUnicode_Check(o)) raise_wrong_type("str", o);
  Py_ssize_t size = 0;
  // size is the UTF-8 byte length, so embedded NUL characters are kept.
  const char* data = PyUnicode_AsUTF8AndSize(o, &size);
  if (!data) throw_error();
  return std::string(data, static_cast<std::size_t>(size));
}

Ref new_str(std::string_view utf8) {
  // A null errors argument means strict decoding, so invalid UTF-8 raises UnicodeDecodeError.
  return own(PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), nullptr));
}

Ref new_bytes(std::string_view bytes) {
  return own(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

Ref new_int(std::int64_t v) { return own(PyLong_FromLongLong(v)); }
Ref new_uint(std::uint64_t v) { return own(PyLong_FromUnsignedLongLong(v)); }
Ref new_float(double v) { return own(PyFloat_FromDouble(v)); }

}  // namespace vantrel::py
