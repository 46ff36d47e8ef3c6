// The lenient casting functions: loosely typed Python values read as
// numbers, colours, boxes and matrices by the core's casts. A value that
// cannot be read gives None; only argument binding raises.
#include "binding/casting/casting.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "binding/convert/objects.h"
#include "error/input_limits.h"
#include "model/objects.h"
#include "binding/py/binding.h"
#include "utils/casting.h"

namespace vantrel::py {

namespace {

namespace cast_core = vantrel::utils::casting;
using model::PDFObject;

// The conversion found no PDF form for the value (a pending Python error,
// if any, has been cleared).
struct NoForm {};

// Clears whatever error a failed step left: every failure of the
// conversion means "no value".
[[noreturn]] void no_form() {
  PyErr_Clear();
  throw NoForm{};
}

PDFObject obj_to_pdf_at(PyObject* obj, std::size_t depth);

PDFObject dict_to_pdf(PyObject* obj, std::size_t depth) {
  model::Dict out;
  Py_ssize_t pos = 0;
  PyObject *k, *v;
  while (PyDict_Next(obj, &pos, &k, &v)) {
    if (!PyUnicode_Check(k)) no_form();
    // Converting a value can run Python code that changes the dict.
    Ref key = Ref::borrow(k), value = Ref::borrow(v);
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(key.get(), &size);
    if (!text) no_form();
    out.insert_or_assign(std::string(text, static_cast<std::size_t>(size)), obj_to_pdf_at(value.get(), depth + 1));
  }
  return PDFObject(std::move(out));
}

PDFObject sequence_to_pdf(PyObject* obj, std::size_t depth) {
  const Py_ssize_t n = PySequence_Size(obj);
  if (n < 0) no_form();
  model::Array out;
  out.reserve(detail::reserve_for(obj, n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    Ref item = Ref::steal(PySequence_GetItem(obj, i));
    if (!item) no_form();
    out.push_back(obj_to_pdf_at(item.get(), depth + 1));
  }
  return PDFObject(std::move(out));
}

// The value's PDF form, tested in the order of the casting table: None,
// bool, integer, float, bytes, str, dict, other sequence. Nesting deeper
// than the PDF nesting limit, or than the interpreter's recursion limit,
// has no form: a container that contains itself ends there.
PDFObject obj_to_pdf_at(PyObject* obj, std::size_t depth) {
  if (obj == Py_None) return PDFObject();
  if (PyBool_Check(obj)) return PDFObject(obj == Py_True);
  if (PyIndex_Check(obj)) {
    Ref index = Ref::steal(PyNumber_Index(obj));
    if (index) {
      int overflow = 0;
      const long long v = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
      if (!(v == -1 && PyErr_Occurred()) && overflow == 0) return PDFObject(static_cast<std::int64_t>(v));
    }
    PyErr_Clear();
  }
  if (PyFloat_Check(obj) || PyIndex_Check(obj) ||
      (Py_TYPE(obj)->tp_as_number && Py_TYPE(obj)->tp_as_number->nb_float)) {
    const double v = PyFloat_AsDouble(obj);
    if (v == -1.0 && PyErr_Occurred()) no_form();
    return PDFObject(v);
  }
  if (PyBytes_Check(obj)) {
    return PDFObject::string(
        std::string(PyBytes_AS_STRING(obj), static_cast<std::size_t>(PyBytes_GET_SIZE(obj))));
  }
  if (PyUnicode_Check(obj)) {
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(obj, &size);  // lone surrogates: no form
    if (!text) no_form();
    return PDFObject::string(std::string(text, static_cast<std::size_t>(size)));
  }
  const bool dict = PyDict_Check(obj);
  if (!dict) {
    const bool sequence = PyList_Check(obj) || PyTuple_Check(obj) || [&] {
      try {
        return is_py_sequence(obj);
      } catch (const Error&) {
        no_form();
      }
    }();
    if (!sequence) no_form();
  }
  if (depth >= limits::kMaxNesting || Py_EnterRecursiveCall(" while reading a value for a lenient cast")) {
    no_form();
  }
  struct Leave {
    ~Leave() { Py_LeaveRecursiveCall(); }
  } leave;
  return dict ? dict_to_pdf(obj, depth) : sequence_to_pdf(obj, depth);
}

std::optional<PDFObject> obj_to_pdf(PyObject* obj) {
  try {
    return obj_to_pdf_at(obj, 0);
  } catch (const NoForm&) {
    return std::nullopt;
  }
}

template <std::size_t N>
Ref float_tuple(const std::optional<std::array<double, N>>& values) {
  if (!values) return none();
  Ref out = own(PyTuple_New(static_cast<Py_ssize_t>(N)));
  for (std::size_t i = 0; i < N; ++i)
    PyTuple_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), new_float((*values)[i]).release());
  return out;
}

// Converts every argument in order, stopping at the first without a PDF form.
template <std::size_t N>
std::optional<std::array<PDFObject, N>> convert_all(const Bound& a) {
  std::array<PDFObject, N> out;
  for (std::size_t i = 0; i < N; ++i) {
    auto o = obj_to_pdf(a.raw(i));
    if (!o) return std::nullopt;
    out[i] = std::move(*o);
  }
  return out;
}

Ref safe_int(PyObject*, Args args) {
  Bound a = args.bind("safe_int", {"obj"}, 1);
  auto o = obj_to_pdf(a.raw(0));
  if (!o) return none();
  auto v = cast_core::safe_int(*o);
  return v ? new_int(*v) : none();
}

Ref safe_float(PyObject*, Args args) {
  Bound a = args.bind("safe_float", {"obj"}, 1);
  auto o = obj_to_pdf(a.raw(0));
  if (!o) return none();
  auto v = cast_core::safe_float(*o);
  return v ? new_float(*v) : none();
}

Ref safe_matrix(PyObject*, Args args) {
  Bound a = args.bind("safe_matrix", {"a", "b", "c", "d", "e", "f"}, 6);
  auto o = convert_all<6>(a);
  if (!o) return none();
  const auto& v = *o;
  return float_tuple<6>(cast_core::safe_matrix(v[0], v[1], v[2], v[3], v[4], v[5]));
}

Ref safe_rgb(PyObject*, Args args) {
  Bound a = args.bind("safe_rgb", {"r", "g", "b"}, 3);
  auto o = convert_all<3>(a);
  if (!o) return none();
  const auto& v = *o;
  return float_tuple<3>(cast_core::safe_rgb(v[0], v[1], v[2]));
}

Ref safe_cmyk(PyObject*, Args args) {
  Bound a = args.bind("safe_cmyk", {"c", "m", "y", "k"}, 4);
  auto o = convert_all<4>(a);
  if (!o) return none();
  const auto& v = *o;
  return float_tuple<4>(cast_core::safe_cmyk(v[0], v[1], v[2], v[3]));
}

Ref safe_rect(PyObject*, Args args) {
  Bound a = args.bind("safe_rect", {"a", "b", "c", "d"}, 4);
  auto o = convert_all<4>(a);
  if (!o) return none();
  const auto& v = *o;
  return float_tuple<4>(cast_core::safe_rect(v[0], v[1], v[2], v[3]));
}

Ref safe_rect_list(PyObject*, Args args) {
  Bound a = args.bind("safe_rect_list", {"obj"}, 1);
  auto o = obj_to_pdf(a.raw(0));
  if (!o) return none();
  return float_tuple<4>(cast_core::safe_rect_list(*o));
}

}  // namespace

PyMethodDef safe_int_def = method<safe_int>("safe_int", "safe_int(obj)\n--\n\n");
PyMethodDef safe_float_def = method<safe_float>("safe_float", "safe_float(obj)\n--\n\n");
PyMethodDef safe_matrix_def = method<safe_matrix>("safe_matrix", "safe_matrix(a, b, c, d, e, f)\n--\n\n");
PyMethodDef safe_rgb_def = method<safe_rgb>("safe_rgb", "safe_rgb(r, g, b)\n--\n\n");
PyMethodDef safe_cmyk_def = method<safe_cmyk>("safe_cmyk", "safe_cmyk(c, m, y, k)\n--\n\n");
PyMethodDef safe_rect_def = method<safe_rect>("safe_rect", "safe_rect(a, b, c, d)\n--\n\n");
PyMethodDef safe_rect_list_def = method<safe_rect_list>("safe_rect_list", "safe_rect_list(obj)\n--\n\n");

}  // namespace vantrel::py
