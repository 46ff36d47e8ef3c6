// The utility functions (matrices, page-label numbers, text shortening,
// display order of right-to-left text, block-cipher padding).
#include "binding/utils/functions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "binding/document/inputs.h"
#include "document/security/aes.h"
#include "layout/bidi.h"
#include "binding/py/binding.h"
#include "utils/matrix.h"
#include "utils/text.h"

namespace vantrel::py {

namespace {

// Builds a tuple of exactly N floats; PyTuple_SET_ITEM takes over the reference that release()
// gives up, so each new float is owned by the tuple alone. If new_float fails partway, the Ref out
// still owns the partly filled tuple.
template <std::size_t N>
Ref float_tuple(const std::array<double, N>& values) {
  Ref out = own(PyTuple_New(static_cast<Py_ssize_t>(N)));
  for (std::size_t i = 0; i < N; ++i)
    PyTuple_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), new_float(values[i]).release());
  return out;
}

// The arguments go to the core in the order m1, m0 just as the caller gave them, and the result
// comes back as a six-float tuple.
Ref mult_matrix(PyObject*, Args args) {
  Bound a = args.bind("mult_matrix", {"m1", "m0"}, 2);
  const auto m1 = a.get<utils::Matrix>(0);
  const auto m0 = a.get<utils::Matrix>(1);
  return float_tuple(utils::mult_matrix(m1, m0));
}

Ref translate_matrix(PyObject*, Args args) {
  Bound a = args.bind("translate_matrix", {"m", "v"}, 2);
  const auto m = a.get<utils::Matrix>(0);
  const auto v = a.get<utils::Point>(1);
  return float_tuple(utils::translate_matrix(m, v));
}

// The point result has two numbers, so float_tuple is built here with N = 2 rather than 6.
Ref apply_matrix_pt(PyObject*, Args args) {
  Bound a = args.bind("apply_matrix_pt", {"m", "v"}, 2);
  const auto m = a.get<utils::Matrix>(0);
  const auto v = a.get<utils::Point>(1);
  return float_tuple(utils::apply_matrix_pt(m, v));
}

// The rectangle is converted from four numbers, and the four numbers the core returns come back as
// a tuple.
Ref apply_matrix_rect(PyObject*, Args args) {
  Bound a = args.bind("apply_matrix_rect", {"m", "rect"}, 2);
  const auto m = a.get<utils::Matrix>(0);
  const auto r = a.get<utils::Rect>(1);
  return float_tuple(utils::apply_matrix_rect(m, r));
}

Ref format_int_alpha(PyObject*, Args args) {
  Bound a = args.bind("format_int_alpha", {"value"}, 1);
  const auto value = a.get<std::uint64_t>(0);
  // Zero is refused here before the core sees it. The uint64 conversion has already dealt with the
  // value's type and sign.
  if (value == 0) raise(PyExc_ValueError, "value must be positive");
  return new_str(utils::format_int_alpha(value));
}

Ref format_int_roman(PyObject*, Args args) {
  Bound a = args.bind("format_int_roman", {"value"}, 1);
  const auto value = a.get<std::uint64_t>(0);
  // Only 1 through 3999 reach the core: 0 and 4000 both raise ValueError here.
  if (value < 1 || value > 3999) raise(PyExc_ValueError, "value must be in range 1..4000");
  return new_str(utils::format_int_roman(value));
}

Ref shorten_str(PyObject*, Args args) {
  Bound a = args.bind("shorten_str", {"s", "size"}, 2);
  const auto s = a.get<std::string>(0);
  // The size converts as an unsigned std::size_t and is passed through unchanged, so what the
  // result's length is depends on the core.
  const auto size = a.get<std::size_t>(1);
  return new_str(utils::shorten_str(s, size));
}

Ref reorder_text_for_output(PyObject*, Args args) {
  Bound a = args.bind("reorder_text_for_output", {"text"}, 1);
  // The text is decoded to a std::string and reordered by the layout code. The reordered string is
  // returned as a new str.
  const auto text = a.get<std::string>(0);
  return new_str(layout::reorder_text_for_output(text));
}

Ref unpad_aes(PyObject*, Args args) {
  Bound a = args.bind("unpad_aes", {"data"}, 1);
  // copy_byte_buffer gives nothing for an object that is not bytes-like, and that case raises
  // TypeError. Otherwise the core works on its own copy of the bytes.
  const std::optional<std::string> data = copy_byte_buffer(a.raw(0));
  if (!data) raise(PyExc_TypeError, "expected bytes-like object");
  return new_bytes(document::security::aes::unpad_aes(*data));
}

}  // namespace

// These definitions have external linkage so that register_utils_group can add them to the module;
// the text after "--" in each docstring is empty.
PyMethodDef mult_matrix_def = method<mult_matrix>("mult_matrix", "mult_matrix(m1, m0)\n--\n\n");
PyMethodDef translate_matrix_def = method<translate_matrix>("translate_matrix", "translate_matrix(m, v)\n--\n\n");
PyMethodDef apply_matrix_pt_def = method<apply_matrix_pt>("apply_matrix_pt", "apply_matrix_pt(m, v)\n--\n\n");
PyMethodDef apply_matrix_rect_def =
    method<apply_matrix_rect>("apply_matrix_rect", "apply_matrix_rect(m, rect)\n--\n\n");
PyMethodDef format_int_alpha_def = method<format_int_alpha>("format_int_alpha", "format_int_alpha(value)\n--\n\n");
PyMethodDef format_int_roman_def = method<format_int_roman>("format_int_roman", "format_int_roman(value)\n--\n\n");
PyMethodDef shorten_str_def = method<shorten_str>("shorten_str", "shorten_str(s, size)\n--\n\n");
PyMethodDef reorder_text_for_output_def =
    method<reorder_text_for_output>("reorder_text_for_output", "reorder_text_for_output(text)\n--\n\n");
PyMethodDef unpad_aes_def = method<unpad_aes>("unpad_aes", "unpad_aes(data)\n--\n\n");

}  // namespace vantrel::py
