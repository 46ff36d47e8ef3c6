/*
 * Exposes the core's layout::LAParams record to Python as the _vantrel.LAParams class: the
 * constructor binds seven optional arguments over a default-built record, and each attribute has a
 * getter and a setter that read or write one field of that same record. Numbers go through the
 * shared argument conversion and flags through to_flag, so a failure names the argument. repr
 * prints every field, while the docstring shows defaults read from a default-built record. Callers
 * read a laparams argument with laparams_argument and then pass it through checked_laparams, where
 * the boxes_flow range is refused before analysis.
 */
#include "binding/params/py_laparams.h"

#include <cstring>
#include <string>

#include "binding/py/binding.h"
#include "utils/numeric.h"

namespace vantrel::py {

namespace {

// A bool, or NumPy's boolean scalar (what comparisons of arrays give);
// never an int.
bool to_flag(PyObject* o) {
  // A Python bool is one of two singletons, so identity with Py_True decides; an int such as 1
  // fails PyBool_Check and falls through to the type-name test.
  if (PyBool_Check(o)) return o == Py_True;
  const char* tn = Py_TYPE(o)->tp_name;
  // NumPy's scalar is matched by type name, in both spellings, so NumPy is never imported; a
  // failing truth test leaves an error that check turns into a throw.
  if (std::strcmp(tn, "numpy.bool_") == 0 || std::strcmp(tn, "numpy.bool") == 0) {
    int r = PyObject_IsTrue(o);
    check(r);
    return r == 1;
  }
  raise_wrong_type("bool", o);
}

bool flag_argument(const char* name, PyObject* o) {
  try {
    return to_flag(o);
  } catch (const Error&) {
    // Only a TypeError is reworded to carry the argument's name; any other error passes unchanged.
    rethrow_for_argument(name);
  }
}

std::optional<double> boxes_flow_argument(const char* name, PyObject* o) {
  return convert_argument<std::optional<double>>(name, o);
}

Ref LAParams_new(PyTypeObject* type, Args args) {
  // Zero required parameters: every argument may be left out, given by keyword, or given
  // positionally in this order.
  Bound a = args.bind("LAParams",
                      {"line_overlap", "char_margin", "line_margin", "word_margin", "boxes_flow",
                       "detect_vertical", "all_texts"},
                      0);
  // Left out: the record's own default (boxes_flow included; None turns
  // hierarchical grouping off).
  layout::LAParams p;
  // A left-out number falls back to the field's current value, which is the record's default.
  p.line_overlap = a.get<double>(0, p.line_overlap);
  p.char_margin = a.get<double>(1, p.char_margin);
  p.line_margin = a.get<double>(2, p.line_margin);
  p.word_margin = a.get<double>(3, p.word_margin);
  // These three are read from the raw object so that their own converters produce the messages;
  // boxes_flow is not range-checked here, so an out-of-range value is stored and only refused
  // later by checked_laparams.
  if (a.has(4)) p.boxes_flow = boxes_flow_argument("boxes_flow", a.raw(4));
  if (a.has(5)) p.detect_vertical = flag_argument("detect_vertical", a.raw(5));
  if (a.has(6)) p.all_texts = flag_argument("all_texts", a.raw(6));
  return make_as<PyLAParams>(type, PyLAParams{p});
}

Ref get_line_overlap(PyLAParams& s) { return new_float(s.params.line_overlap); }
Ref get_char_margin(PyLAParams& s) { return new_float(s.params.char_margin); }
Ref get_line_margin(PyLAParams& s) { return new_float(s.params.line_margin); }
Ref get_word_margin(PyLAParams& s) { return new_float(s.params.word_margin); }
// An empty optional reads back as None, mirroring what the constructor accepts.
Ref get_boxes_flow(PyLAParams& s) { return s.params.boxes_flow ? new_float(*s.params.boxes_flow) : none(); }
Ref get_detect_vertical(PyLAParams& s) { return new_bool(s.params.detect_vertical); }
Ref get_all_texts(PyLAParams& s) { return new_bool(s.params.all_texts); }

// Setters check type only, like the constructor; a TypeError is reworded as for an argument named
// after the attribute.
void set_line_overlap(PyLAParams& s, PyObject* v) {
  s.params.line_overlap = convert_argument<double>("line_overlap", v);
}
void set_char_margin(PyLAParams& s, PyObject* v) { s.params.char_margin = convert_argument<double>("char_margin", v); }
void set_line_margin(PyLAParams& s, PyObject* v) { s.params.line_margin = convert_argument<double>("line_margin", v); }
void set_word_margin(PyLAParams& s, PyObject* v) { s.params.word_margin = convert_argument<double>("word_margin", v); }
void set_boxes_flow(PyLAParams& s, PyObject* v) { s.params.boxes_flow = boxes_flow_argument("boxes_flow", v); }
void set_detect_vertical(PyLAParams& s, PyObject* v) {
  s.params.detect_vertical = flag_argument("detect_vertical", v);
}
void set_all_texts(PyLAParams& s, PyObject* v) { s.params.all_texts = flag_argument("all_texts", v); }

Ref LAParams_repr(PyLAParams& self) {
  const layout::LAParams& s = self.params;
  std::string out = "LAParams(line_overlap=";
  out += utils::format_shortest(s.line_overlap);
  out += ", char_margin=";
  out += utils::format_shortest(s.char_margin);
  out += ", line_margin=";
  out += utils::format_shortest(s.line_margin);
  out += ", word_margin=";
  out += utils::format_shortest(s.word_margin);
  out += ", boxes_flow=";
  // boxes_flow is written as Some(x) or None, and the flags as lowercase true/false, rather than
  // as Python literals.
  if (s.boxes_flow) {
    out += "Some(";
    out += utils::format_shortest_debug(*s.boxes_flow);
    out += ")";
  } else {
    out += "None";
  }
  out += ", detect_vertical=";
  out += s.detect_vertical ? "true" : "false";
  out += ", all_texts=";
  out += s.all_texts ? "true" : "false";
  out += ")";
  return new_str(out);
}

// The class docstring, whose text signature shows the record's defaults
// (boxes_flow as "...", since None has a meaning of its own).
const char* class_doc() {
  // Built on first call and kept in a function-local static, so the returned pointer stays valid
  // for as long as the type uses it.
  static const std::string doc = [] {
    const layout::LAParams d;
    auto flag = [](bool b) { return b ? "True" : "False"; };
    std::string out = "LAParams(line_overlap=";
    out += utils::format_shortest_debug(d.line_overlap);
    out += ", char_margin=";
    out += utils::format_shortest_debug(d.char_margin);
    out += ", line_margin=";
    out += utils::format_shortest_debug(d.line_margin);
    out += ", word_margin=";
    out += utils::format_shortest_debug(d.word_margin);
    out += ", boxes_flow=..., detect_vertical=";
    out += flag(d.detect_vertical);
    out += ", all_texts=";
    out += flag(d.all_texts);
    // The "\n--\n\n" after the signature line is the CPython marker that lets the interpreter take
    // the first line as __text_signature__.
    out += ")\n--\n\nLayout analysis parameters.\n\n"
           "Controls how characters are grouped into lines, words, and text boxes.";
    return out;
  }();
  return doc.c_str();
}

}  // namespace

ClassSpec PyLAParams::class_spec() {
  // Static because the type keeps pointers into these arrays; the empty {} entry ends the list.
  static PyGetSetDef getset[] = {
      property<get_line_overlap, set_line_overlap>("line_overlap"),
      property<get_char_margin, set_char_margin>("char_margin"),
      property<get_line_margin, set_line_margin>("line_margin"),
      property<get_word_margin, set_word_margin>("word_margin"),
      property<get_boxes_flow, set_boxes_flow>("boxes_flow"),
      property<get_detect_vertical, set_detect_vertical>("detect_vertical"),
      property<get_all_texts, set_all_texts>("all_texts"),
      {}};
  // Only repr is added as a raw slot; {0, nullptr} ends the slot list.
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<LAParams_repr>()}, {0, nullptr}};
  return {.name = "_vantrel.LAParams",
          .doc = class_doc(),
          .constructor = constructor<LAParams_new>,
          .getset = getset,
          .slots = slots};
}

std::optional<layout::LAParams> laparams_argument(PyObject* obj) {
  if (obj == Py_None) return std::nullopt;
  // cast gives null for an object that is not a PyLAParams instance, which then raises TypeError.
  const PyLAParams* p = cast<PyLAParams>(obj);
  if (!p) raise_wrong_type("LAParams", obj);
  // The record is returned by value, so later changes to the Python object do not reach the
  // caller's copy.
  return p->params;
}

std::optional<layout::LAParams> checked_laparams(const std::optional<layout::LAParams>& p) {
  if (!p) return std::nullopt;
  // The record stores any value; the range is the core's to refuse, and a
  // refusal is the caller's bad argument (ValueError), never a fault.
  if (const char* msg = layout::LAParams::check(p->boxes_flow)) raise(PyExc_ValueError, msg);
  // check returns a message on failure and null on success; only after that is the record passed
  // through LAParams::create.
  return layout::LAParams::create(*p);
}

}  // namespace vantrel::py
