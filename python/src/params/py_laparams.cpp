/*
 * Builds the Python LAParams type around the plain PyLAParams record and turns that record into
 * core parameters. The constructor binds up to seven keywords and fills the record over its
 * defaults; each property reads or writes one field through the same conversions the constructor
 * uses. Only type is checked while the record is made or changed, so an out-of-range boxes_flow is
 * stored as given and refused later by laparams_to_core. laparams_from_py is the path a laparams
 * argument takes: None passes through as nothing, and an LAParams object reaches the core through
 * laparams_to_core.
 */
#include "params/py_laparams.h"

#include <cstring>
#include <string>

#include "groups.h"
#include "py/binding.h"
#include "utils/numeric.h"

namespace vantrel::py {

namespace {

// A bool, or NumPy's boolean scalar (what comparisons of arrays give);
// never an int.
bool to_flag(PyObject* o) {
  // A Python bool is taken first; an int such as 1 is neither a bool nor one of the NumPy type
  // names, so it is refused.
  if (PyBool_Check(o)) return o == Py_True;
  const char* tn = Py_TYPE(o)->tp_name;
  // NumPy's boolean scalar is recognised by its type name, in either spelling, so NumPy never
  // needs importing.
  if (std::strcmp(tn, "numpy.bool_") == 0 || std::strcmp(tn, "numpy.bool") == 0) {
    // PyObject_IsTrue gives -1 on failure, which check handles before r is compared with 1.
    int r = PyObject_IsTrue(o);
    check(r);
    return r == 1;
  }
  // Reached for every other type, e.g. 1, 0.0 or None.
  raise_wrong_type("bool", o);
}

bool flag_argument(const char* name, PyObject* o) {
  // An error from to_flag is rethrown through rethrow_for_argument with this argument's name.
  try {
    return to_flag(o);
  } catch (const Error&) {
    rethrow_for_argument(name);
  }
}

// None gives nullopt and a number its value; the -1 to +1 range is not checked here.
std::optional<double> boxes_flow_argument(const char* name, PyObject* o) {
  return convert_argument<std::optional<double>>(name, o);
}

Ref LAParams_new(PyTypeObject* type, Args args) {
  // The positions in this list are the indexes used by get, has and raw below, so reordering it
  // shifts them.
  Bound a = args.bind("LAParams",
                      {"line_overlap", "char_margin", "line_margin", "word_margin", "boxes_flow",
                       "detect_vertical", "all_texts"},
                      0);
  PyLAParams p;
  p.line_overlap = a.get<double>(0, 0.5);
  p.char_margin = a.get<double>(1, 2.0);
  p.line_margin = a.get<double>(2, 0.5);
  p.word_margin = a.get<double>(3, 0.1);
  // Left out: 0.5; None: no hierarchical grouping.
  if (a.has(4)) p.boxes_flow = boxes_flow_argument("boxes_flow", a.raw(4));
  if (a.has(5)) p.detect_vertical = flag_argument("detect_vertical", a.raw(5));
  if (a.has(6)) p.all_texts = flag_argument("all_texts", a.raw(6));
  return make_as<PyLAParams>(type, p);
}


Ref get_line_overlap(PyLAParams& s) { return new_float(s.line_overlap); }
Ref get_char_margin(PyLAParams& s) { return new_float(s.char_margin); }
Ref get_line_margin(PyLAParams& s) { return new_float(s.line_margin); }
Ref get_word_margin(PyLAParams& s) { return new_float(s.word_margin); }
// An empty boxes_flow reads back as None.
Ref get_boxes_flow(PyLAParams& s) { return s.boxes_flow ? new_float(*s.boxes_flow) : none(); }
Ref get_detect_vertical(PyLAParams& s) { return new_bool(s.detect_vertical); }
Ref get_all_texts(PyLAParams& s) { return new_bool(s.all_texts); }

// Setters convert as the constructor does, so obj.boxes_flow = 5.0 is accepted here and refused
// only by laparams_to_core.
void set_line_overlap(PyLAParams& s, PyObject* v) { s.line_overlap = convert_argument<double>("line_overlap", v); }
void set_char_margin(PyLAParams& s, PyObject* v) { s.char_margin = convert_argument<double>("char_margin", v); }
void set_line_margin(PyLAParams& s, PyObject* v) { s.line_margin = convert_argument<double>("line_margin", v); }
void set_word_margin(PyLAParams& s, PyObject* v) { s.word_margin = convert_argument<double>("word_margin", v); }
void set_boxes_flow(PyLAParams& s, PyObject* v) { s.boxes_flow = boxes_flow_argument("boxes_flow", v); }
void set_detect_vertical(PyLAParams& s, PyObject* v) { s.detect_vertical = flag_argument("detect_vertical", v); }
void set_all_texts(PyLAParams& s, PyObject* v) { s.all_texts = flag_argument("all_texts", v); }

// Bools print as true and false and boxes_flow as Some(value) or None, not as Python spells them.
Ref LAParams_repr(PyLAParams& s) {
  std::string out = "LAParams(line_overlap=";
  out += utils::format_shortest(s.line_overlap);
  out += ", char_margin=";
  out += utils::format_shortest(s.char_margin);
  out += ", line_margin=";
  out += utils::format_shortest(s.line_margin);
  out += ", word_margin=";
  out += utils::format_shortest(s.word_margin);
  out += ", boxes_flow=";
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

}  // namespace

ClassSpec PyLAParams::class_spec() {
  // Static, so the type can keep pointing at this array; the empty entry ends it.
  static PyGetSetDef getset[] = {
      property<get_line_overlap, set_line_overlap>("line_overlap"),
      property<get_char_margin, set_char_margin>("char_margin"),
      property<get_line_margin, set_line_margin>("line_margin"),
      property<get_word_margin, set_word_margin>("word_margin"),
      property<get_boxes_flow, set_boxes_flow>("boxes_flow"),
      property<get_detect_vertical, set_detect_vertical>("detect_vertical"),
      property<get_all_texts, set_all_texts>("all_texts"),
      {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<LAParams_repr>()}, {0, nullptr}};
  // By the CPython convention, the part of doc before "\n--\n\n" becomes the text signature.
  return {.name = "_vantrel.LAParams",
          .doc = "LAParams(line_overlap=0.5, char_margin=2.0, line_margin=0.5, word_margin=0.1, boxes_flow=..., "
                 "detect_vertical=False, all_texts=False)\n--\n\nLayout analysis parameters.\n\n"
                 "Controls how characters are grouped into lines, words, and text boxes.",
          .constructor = constructor<LAParams_new>,
          .getset = getset,
          .slots = slots};
}

layout::LAParams laparams_to_core(const PyLAParams& p) {
  // The record stores any value; the range is the core's to refuse, and a
  // refusal is the caller's bad argument (ValueError), never a fault.
  if (const char* msg = layout::LAParams::check(p.boxes_flow)) raise(PyExc_ValueError, msg);
  // The arguments must follow create's parameter order; swapping two margins would compile
  // silently.
  return layout::LAParams::create(p.line_overlap, p.char_margin, p.line_margin, p.word_margin, p.boxes_flow,
                                  p.detect_vertical, p.all_texts);
}

std::optional<layout::LAParams> laparams_from_py(PyObject* obj) {
  if (obj == Py_None) return std::nullopt;
  const PyLAParams* p = cast<PyLAParams>(obj);
  if (!p) raise_wrong_type("LAParams", obj);
  return laparams_to_core(*p);
}

void register_laparams(PyObject* m) { add_class<PyLAParams>(m); }

}  // namespace vantrel::py
