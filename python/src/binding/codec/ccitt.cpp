// CCITTG4Parser and CCITTFaxDecoder for Python. Both keep the GIL: their
// steps are short, and feeding works in pieces whose completed lines are
// packed (decoder) or let go (parser) as they come.
//
// The single-step methods of the parser are defined only where the core's
// steps are (a position inside the current line, lines as long as the
// width, pixels 0 to 9 for _get_bits); outside that they raise ValueError
// instead of returning a result of no meaning.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "binding/codec/py_codec.h"
#include "binding/document/inputs.h"
#include "error/input_limits.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

using Pixels = std::vector<std::int8_t>;

// Unpacked pixels the parser may hold in completed lines between two
// looks at its queue while feeding.
constexpr std::size_t kQueueBudget = std::size_t{1} << 20;

std::size_t width_arg(const Bound& a, std::size_t i) {
  const auto width = a.get<std::uint64_t>(i);
  if (width > limits::kMaxCcittWidth) {
    PyErr_Format(PyExc_ValueError, "width must be at most %zu", limits::kMaxCcittWidth);
    throw Error{};
  }
  return static_cast<std::size_t>(width);
}

std::int64_t line_length(const Pixels& line) { return static_cast<std::int64_t>(line.size()); }

[[noreturn]] void raise_outside_line() {
  raise(PyExc_ValueError, "the current position lies outside the current line");
}

// The vertical and pass steps: from the start of a line (-1) to its end,
// with both lines as long as the steps may reach.
void check_step(const codec::CCITTG4Parser& p) {
  if (p.curpos() > line_length(p.curline())) raise_outside_line();
  if (p.curline().size() < p.width() || p.refline().size() < p.width())
    raise(PyExc_ValueError, "the current or reference line is shorter than the parser's width");
}

// ---- CCITTG4Parser ----

Ref G4_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("CCITTG4Parser", {"width", "bytealign"}, 1);
  const std::size_t width = width_arg(a, 0);
  const bool bytealign = a.get<bool>(1, false);
  return make_as<PyCCITTG4Parser>(type, width, bytealign);
}

Ref G4_feedbytes(PyCCITTG4Parser& self, Args args) {
  Bound a = args.bind("feedbytes", {"data"}, 1);
  const std::string data = bytes_from_py(a.raw(0), "CCITTG4Parser.feedbytes");
  ExclusiveUse use(self.borrow);
  codec::CCITTG4Parser& p = self.parser;
  // Completed lines are not exposed: fed in pieces small enough that the
  // queue stays near the budget, and emptied after each piece, so a long
  // input neither piles lines up nor stops at the core's queue cap.
  const std::size_t line_cost = p.width() + sizeof(codec::CompletedLine);
  const std::size_t chunk = std::max<std::size_t>(1, kQueueBudget / 8 / line_cost);
  for (std::string_view rest = data; !rest.empty();) {
    const std::string_view piece = rest.substr(0, chunk);
    rest.remove_prefix(piece.size());
    p.feedbytes(piece);
    p.take_completed_lines();
  }
  return none();
}

Ref G4_reset_line(PyCCITTG4Parser& self) {
  ExclusiveUse use(self.borrow);
  self.parser.reset_line();
  return none();
}

Ref G4_do_vertical(PyCCITTG4Parser& self, Args args) {
  Bound a = args.bind("_do_vertical", {"dx"}, 1);
  const auto dx = a.get<std::int32_t>(0);
  ExclusiveUse use(self.borrow);
  check_step(self.parser);
  self.parser.do_vertical(dx);
  return none();
}

Ref G4_do_pass(PyCCITTG4Parser& self) {
  ExclusiveUse use(self.borrow);
  check_step(self.parser);
  self.parser.do_pass();
  return none();
}

// Horizontal mode over whatever length the current line has: n1 pixels of
// the current colour, then n2 of the other, both cut at the line's end.
Ref G4_do_horizontal(PyCCITTG4Parser& self, Args args) {
  Bound a = args.bind("_do_horizontal", {"n1", "n2"}, 2);
  const auto n1 = a.get<std::uint64_t>(0);
  const auto n2 = a.get<std::uint64_t>(1);
  ExclusiveUse use(self.borrow);
  self.parser.do_horizontal(n1, n2);
  return none();
}

Ref G4_get_bits(PyCCITTG4Parser& self) {
  SharedUse use(self.borrow);
  const codec::CCITTG4Parser& p = self.parser;
  if (p.curpos() < 0 || p.curpos() > line_length(p.curline())) raise_outside_line();
  const auto end = p.curline().begin() + p.curpos();
  if (std::any_of(p.curline().begin(), end, [](std::int8_t v) { return v < 0 || v > 9; }))
    raise(PyExc_ValueError, "pixel values must lie between 0 and 9");
  return new_str(p.get_bits());
}

Ref G4_curline(PyCCITTG4Parser& self) {
  SharedUse use(self.borrow);
  const Pixels& line = self.parser.curline();
  Ref out = own(PyList_New(static_cast<Py_ssize_t>(line.size())));
  for (std::size_t i = 0; i < line.size(); ++i)
    PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), new_int(line[i]).release());
  return out;
}

void G4_set_curline(PyCCITTG4Parser& self, PyObject* value) {
  Pixels line = From<Pixels>::convert(value);  // may run Python code: before taking the object
  ExclusiveUse use(self.borrow);
  self.parser.set_curline(std::move(line));
}

Ref G4_curpos(PyCCITTG4Parser& self) { return new_int(self.parser.curpos()); }

// A position from -1 (before the first pixel) to the line's length.
void G4_set_curpos(PyCCITTG4Parser& self, PyObject* value) {
  const auto pos = From<std::int64_t>::convert(value);
  ExclusiveUse use(self.borrow);
  if (pos < -1 || pos > line_length(self.parser.curline())) {
    PyErr_Format(PyExc_ValueError, "position %lld is outside the current line of %zu pixels",
                 static_cast<long long>(pos), self.parser.curline().size());
    throw Error{};
  }
  self.parser.set_curpos(pos);
}

Ref G4_color(PyCCITTG4Parser& self) { return new_int(self.parser.color()); }

void G4_set_color(PyCCITTG4Parser& self, PyObject* value) {
  const auto color = From<std::int8_t>::convert(value);
  ExclusiveUse use(self.borrow);
  self.parser.set_color(color);
}

// ---- CCITTFaxDecoder ----

Ref Fax_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("CCITTFaxDecoder", {"width", "bytealign", "reversed"}, 1);
  const std::size_t width = width_arg(a, 0);
  const bool bytealign = a.get<bool>(1, false);
  const bool reversed = a.get<bool>(2, false);
  return make_as<PyCCITTFaxDecoder>(type, width, bytealign, reversed);
}

Ref Fax_feedbytes(PyCCITTFaxDecoder& self, Args args) {
  Bound a = args.bind("feedbytes", {"data"}, 1);
  const std::string data = bytes_from_py(a.raw(0), "CCITTFaxDecoder.feedbytes");
  ExclusiveUse use(self.borrow);
  self.decoder.feedbytes(data);
  return none();
}

// The pixels of `bits`, each 0 or 1: a byte buffer, or a sequence (not a
// str) of integers of 64-bit range; nothing when it is neither.
std::optional<Pixels> pixels_from_py(PyObject* bits) {
  if (std::optional<std::string> bytes = copy_byte_buffer(bits)) {
    Pixels out(bytes->size());
    std::transform(bytes->begin(), bytes->end(), out.begin(), [](char c) { return std::int8_t{c != 0}; });
    return out;
  }
  try {
    const std::vector<std::int64_t> values = From<std::vector<std::int64_t>>::convert(bits);
    Pixels out(values.size());
    std::transform(values.begin(), values.end(), out.begin(), [](std::int64_t v) { return std::int8_t{v != 0}; });
    return out;
  } catch (const Error&) {
    PyErr_Clear();
    return std::nullopt;
  }
}

Ref Fax_output_line(PyCCITTFaxDecoder& self, Args args) {
  Bound a = args.bind("output_line", {"y", "bits"}, 2);
  const auto y = a.get<std::uint64_t>(0);
  std::optional<Pixels> pixels = pixels_from_py(a.raw(1));
  if (!pixels) raise(PyExc_TypeError, "bits must be bytes-like or a sequence of ints");
  ExclusiveUse use(self.borrow);
  self.decoder.output_line(y, *pixels);
  return none();
}

Ref Fax_close(PyCCITTFaxDecoder& self) {
  SharedUse use(self.borrow);
  return new_bytes(self.decoder.close());
}

}  // namespace

ClassSpec PyCCITTG4Parser::class_spec() {
  static PyMethodDef methods[] = {
      method<G4_feedbytes>("feedbytes", "feedbytes($self, data)\n--\n\n"),
      method<G4_reset_line>("_reset_line", "_reset_line($self)\n--\n\n"),
      method<G4_do_vertical>("_do_vertical", "_do_vertical($self, dx)\n--\n\n"),
      method<G4_do_pass>("_do_pass", "_do_pass($self)\n--\n\n"),
      method<G4_do_horizontal>("_do_horizontal", "_do_horizontal($self, n1, n2)\n--\n\n"),
      method<G4_get_bits>("_get_bits", "_get_bits($self)\n--\n\n"),
      {}};
  static PyGetSetDef getset[] = {property<G4_curline, G4_set_curline>("_curline"),
                                 property<G4_curpos, G4_set_curpos>("_curpos"),
                                 property<G4_color, G4_set_color>("_color"),
                                 {}};
  return {.name = "_vantrel.CCITTG4Parser",
          .doc = "CCITTG4Parser(width, bytealign=False)\n--\n\n",
          .constructor = constructor<G4_new>,
          .methods = methods,
          .getset = getset};
}

ClassSpec PyCCITTFaxDecoder::class_spec() {
  static PyMethodDef methods[] = {
      method<Fax_feedbytes>("feedbytes", "feedbytes($self, data)\n--\n\n"),
      method<Fax_output_line>("output_line", "output_line($self, y, bits)\n--\n\n"),
      method<Fax_close>("close", "close($self)\n--\n\n"),
      {}};
  return {.name = "_vantrel.CCITTFaxDecoder",
          .doc = "CCITTFaxDecoder(width, bytealign=False, reversed=False)\n--\n\n",
          .constructor = constructor<Fax_new>,
          .methods = methods};
}

}  // namespace vantrel::py
