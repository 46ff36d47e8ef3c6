// Conversions between Python objects and plain C++ values.
//
// Python -> C++: From<T>::convert(obj) returns a T or throws Error with a
// TypeError (wrong kind) or OverflowError (integer out of range) set. The
// rules are the project's argument rules:
//   bool                  only a bool (not an int)
//   double                anything with a float conversion (float, int, __float__, __index__)
//   integers              anything with __index__; out of range -> OverflowError
//   std::string           a str, as UTF-8
//   Ref                   any object
//   std::optional<T>      None, or what T accepts (only for parameters whose default is None)
//   std::array<T, N>      a tuple of exactly N items (points, boxes, matrices)
//   std::vector<T>        any sequence but a str
// A binding can teach the binder a type of its own by specialising From<T>.
//
// C++ -> Python: new_str, new_bytes, new_int, new_float, new_bool, none().
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "binding/py/errors.h"
#include "binding/py/ref.h"

namespace vantrel::py {

template <class T, class Enable = void>
struct From;  // no conversion for this type

// "expected <what>, got <type name>" as TypeError.
[[noreturn]] void raise_wrong_type(const char* what, PyObject* got);

template <>
struct From<bool> {
  static bool convert(PyObject* o) {
    if (!PyBool_Check(o)) raise_wrong_type("bool", o);
    return o == Py_True;
  }
};

template <>
struct From<double> {
  static double convert(PyObject* o) {
    double v = PyFloat_AsDouble(o);
    if (v == -1.0 && PyErr_Occurred()) throw_error();
    return v;
  }
};

namespace detail {
std::int64_t to_int64(PyObject* o);
std::uint64_t to_uint64(PyObject* o);
[[noreturn]] void raise_int_range(const char* type_name);
}  // namespace detail

template <class T>
struct From<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static T convert(PyObject* o) {
    if constexpr (std::is_signed_v<T>) {
      std::int64_t v = detail::to_int64(o);
      if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        detail::raise_int_range(type_name());
      return static_cast<T>(v);
    } else {
      std::uint64_t v = detail::to_uint64(o);
      if (v > std::numeric_limits<T>::max()) detail::raise_int_range(type_name());
      return static_cast<T>(v);
    }
  }
  static const char* type_name() {
    if constexpr (std::is_signed_v<T>) {
      return sizeof(T) == 1 ? "i8" : sizeof(T) == 2 ? "i16" : sizeof(T) == 4 ? "i32" : "i64";
    } else {
      return sizeof(T) == 1 ? "u8" : sizeof(T) == 2 ? "u16" : sizeof(T) == 4 ? "u32" : "u64";
    }
  }
};

template <>
struct From<std::string> {
  static std::string convert(PyObject* o);
};

template <>
struct From<Ref> {
  static Ref convert(PyObject* o) { return Ref::borrow(o); }
};

template <class T>
struct From<std::optional<T>> {
  static std::optional<T> convert(PyObject* o) {
    if (o == Py_None) return std::nullopt;
    return From<T>::convert(o);
  }
};

namespace detail {
// Checks that o is a tuple of n items; raises TypeError otherwise.
void require_tuple(PyObject* o, Py_ssize_t n);
// Checks that o is a sequence and not a str; returns its length.
Py_ssize_t require_sequence(PyObject* o);
// How many items to reserve for a sequence of length n: all of them for a
// list or tuple, whose items exist; at most a few thousand for any other,
// whose __len__ may claim anything (the rest grows as items really come).
std::size_t reserve_for(PyObject* o, Py_ssize_t n) noexcept;
}  // namespace detail

template <class T, std::size_t N>
struct From<std::array<T, N>> {
  static std::array<T, N> convert(PyObject* o) {
    detail::require_tuple(o, static_cast<Py_ssize_t>(N));
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i)
      out[i] = From<T>::convert(PyTuple_GET_ITEM(o, static_cast<Py_ssize_t>(i)));
    return out;
  }
};

template <class T>
struct From<std::vector<T>> {
  static std::vector<T> convert(PyObject* o) {
    Py_ssize_t n = detail::require_sequence(o);
    std::vector<T> out;
    out.reserve(detail::reserve_for(o, n));
    for (Py_ssize_t i = 0; i < n; ++i) {
      Ref item = own(PySequence_GetItem(o, i));
      out.push_back(From<T>::convert(item.get()));
    }
    return out;
  }
};

// C++ -> Python. Each returns a new reference or throws Error.
Ref new_str(std::string_view utf8);  // strict UTF-8
Ref new_bytes(std::string_view bytes);
Ref new_int(std::int64_t v);
Ref new_uint(std::uint64_t v);
Ref new_float(double v);
inline Ref new_bool(bool v) { return Ref::borrow(v ? Py_True : Py_False); }
inline Ref none() { return Ref::borrow(Py_None); }

}  // namespace vantrel::py
