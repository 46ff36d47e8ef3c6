// The layout item classes other than the shapes: LTChar, LTAnno, LTImage,
// LTFigure and the text line and text box classes.
#include <string>
#include <type_traits>
#include <utility>

#include "binding/convert/names.h"
#include "layout/bidi.h"
#include "binding/layout/quoted.h"
#include "binding/layout/to_python.h"
#include "binding/layout/values.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

// ---------------------------------------------------------------------------
// LTChar

Ref LTChar_fontname(PyLTChar& s) { return new_str(s.c().fontname.get()); }
// Each getter builds a new Python object from the core character returned by s.c() on every
// access; nothing is stored on the wrapper.
Ref LTChar_size(PyLTChar& s) { return new_float(s.c().size); }
Ref LTChar_upright(PyLTChar& s) { return new_bool(s.c().upright); }
Ref LTChar_adv(PyLTChar& s) { return new_float(s.c().adv); }
Ref LTChar_matrix(PyLTChar& s) { return lv::matrix_tuple(s.c().matrix); }
Ref LTChar_mcid(PyLTChar& s) { return lv::opt_int(s.c().mcid); }
Ref LTChar_tag(PyLTChar& s) { return lv::opt_str(s.c().tag); }
Ref LTChar_non_stroking_color(PyLTChar& s) { return lv::opt_color(s.c().non_stroking_color); }
Ref LTChar_stroking_color(PyLTChar& s) { return lv::opt_color(s.c().stroking_color); }
// ncs and scs give None when the character has no colour-space name; otherwise the name goes
// through name_to_psliteral.
Ref LTChar_ncs(PyLTChar& s) { return s.c().ncs ? name_to_psliteral(*s.c().ncs) : none(); }
Ref LTChar_scs(PyLTChar& s) { return s.c().scs ? name_to_psliteral(*s.c().scs) : none(); }

// An absent colour gives the int 0, not None or an empty tuple. A present colour gives one float
// per component, so a one-component grey of 0.5 gives (0.5,).
Ref color_components(const layout::SharedValue<LColor>& c) {
  if (!c) return new_int(0);
  Ref t = own(PyTuple_New(static_cast<Py_ssize_t>(c->size())));
  // PyTuple_SET_ITEM steals the reference, hence release(). It may only fill the empty slots of a
  // freshly made tuple like this one.
  for (std::size_t i = 0; i < c->size(); ++i)
    PyTuple_SET_ITEM(t.get(), static_cast<Py_ssize_t>(i), new_float((*c)[i]).release());
  return t;
}

// Builds a new SimpleNamespace on each access. scolor and ncolor are always set, to 0 when the
// colour is absent. ncs and scs are set only when the character has them, so a missing one is
// absent from the namespace rather than None.
Ref LTChar_graphicstate(PyLTChar& s) {
  PyObject* cls = imported(Import::kSimpleNamespace);
  Ref ns = own(PyObject_CallNoArgs(cls));
  // The temporary from color_components is dropped after the call; setattr keeps its own
  // reference. check turns a failed setattr into a raised error.
  check(PyObject_SetAttrString(ns.get(), "scolor", color_components(s.c().stroking_color).get()));
  check(PyObject_SetAttrString(ns.get(), "ncolor", color_components(s.c().non_stroking_color).get()));
  if (s.c().ncs) check(PyObject_SetAttrString(ns.get(), "ncs", name_to_psliteral(*s.c().ncs).get()));
  if (s.c().scs) check(PyObject_SetAttrString(ns.get(), "scs", name_to_psliteral(*s.c().scs).get()));
  return ns;
}

Ref LTChar_get_text(PyLTChar& s) { return new_str(s.c().text.get()); }

// Only the text and the font name appear in the repr; the box, size and colours are left out.
Ref LTChar_repr(PyLTChar& s) {
  std::string out = "LTChar(";
  append_quoted(out, s.c().text.get());
  out += ", fontname=";
  append_quoted(out, s.c().fontname.get());
  out += ")";
  return new_str(out);
}

// ---------------------------------------------------------------------------
// LTAnno

Ref LTAnno_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("LTAnno", {"text"}, 1);
  return make_as<PyLTAnno>(type, PyLTAnno{a.get<std::string>(0)});
}
// text and get_text both return the same stored string.
Ref LTAnno_text(PyLTAnno& s) { return new_str(s.text); }
Ref LTAnno_get_text(PyLTAnno& s) { return new_str(s.text); }
Ref LTAnno_repr(PyLTAnno& s) {
  std::string out = "LTAnno(";
  append_quoted(out, s.text);
  out += ")";
  return new_str(out);
}

// ---------------------------------------------------------------------------
// LTImage

Ref LTImage_name(PyLTImage& s) { return new_str(s.name); }
// srcsize and colorspace go through the lv helpers; the other image fields map straight to Python
// int, bool and str.
Ref LTImage_srcsize(PyLTImage& s) { return lv::srcsize_tuple(s.srcsize); }
Ref LTImage_imagemask(PyLTImage& s) { return new_bool(s.imagemask); }
Ref LTImage_bits(PyLTImage& s) { return new_int(s.bits); }
Ref LTImage_colorspace(PyLTImage& s) { return lv::str_list(s.colorspace); }

// ---------------------------------------------------------------------------
// Containers: figures, text lines and text boxes

template <class T>
constexpr bool kIsBox = std::is_same_v<T, PyLTTextBoxHorizontal> || std::is_same_v<T, PyLTTextBoxVertical>;

// The sq_length slot for every container. A figure counts its items, a text box its lines, and a
// text line its elements. A null items or core pointer counts as 0 instead of failing. The
// function is noexcept because it is called as a C slot.
template <class T>
Py_ssize_t container_len(PyObject* self) noexcept {
  const T& s = native<T>(self);
  if constexpr (std::is_same_v<T, PyLTFigure>) {
    return s.items ? static_cast<Py_ssize_t>(s.items->size()) : 0;
  } else if constexpr (kIsBox<T>) {
    return s.core ? static_cast<Py_ssize_t>(s.core->lines.size()) : 0;
  } else {
    return s.core ? static_cast<Py_ssize_t>(s.core->elements.size()) : 0;
  }
}

// A figure hands its own items list to the iterator. Boxes and lines first build child lists from
// their core through text_box_children and text_line_children.
template <class T>
Ref container_iter(T& s) {
  if constexpr (std::is_same_v<T, PyLTFigure>) {
    return make<PyLTPageIter>(s.items);
  } else if constexpr (kIsBox<T>) {
    return make<PyLTPageIter>(text_box_children(s.core));
  } else {
    return make<PyLTPageIter>(text_line_children(s.core));
  }
}

Ref LTFigure_name(PyLTFigure& s) { return new_str(s.name); }
Ref LTFigure_matrix(PyLTFigure& s) { return lv::matrix_tuple(s.matrix); }

// The element texts as they are, then put into display order.
template <class Line>
std::string line_text(const Line& line) {
  // The element texts are joined in stored order, and reorder_text_for_output then runs once over
  // the whole line's text.
  std::string raw;
  for (const layout::TextLineElement& e : line.elements) raw += e.get_text();
  return layout::reorder_text_for_output(raw);
}

// A line's text, or a box's: its lines' texts one after another.
template <class T>
Ref text_get_text(T& s) {
  // A box joins its lines' texts with nothing between them, so any separator comes from the
  // elements themselves. Each line is reordered on its own. A wrapper with no core gives an empty
  // string.
  std::string out;
  if (s.core) {
    if constexpr (kIsBox<T>) {
      for (const auto& line : s.core->lines) out += line_text(line);
    } else {
      out = line_text(*s.core);
    }
  }
  return new_str(out);
}

// There is one static slot table per T, reused on every call. container_len goes in directly as a
// C function, while container_iter is wrapped by unary_slot.
template <class T>
PyType_Slot* container_slots() {
  static PyType_Slot slots[] = {{Py_tp_iter, unary_slot<container_iter<T>>()},
                                {Py_sq_length, reinterpret_cast<void*>(&container_len<T>)},
                                {0, nullptr}};
  return slots;
}

// The four text line and text box classes share this shape: get_text, the bbox getters without
// docs, iteration, len and an instance __dict__. The static arrays exist once per T, so each class
// gets its own tables.
template <class T>
ClassSpec text_container_spec(const char* name, const char* doc) {
  static PyMethodDef methods[] = {method<text_get_text<T>>("get_text", "get_text($self)\n--\n\n"), {}};
  static PyGetSetDef getset[] = {VT_LAYOUT_BOX_GETSET(T, nullptr), {}};
  return {.name = name,
          .doc = doc,
          .methods = methods,
          .getset = getset,
          .slots = container_slots<T>(),
          .instance_dict = true};
}

}  // namespace

ClassSpec PyLTChar::class_spec() {
  // Besides the bbox getters, LTChar gets the per-character properties; ncs, scs and graphicstate
  // have no doc string.
  static PyMethodDef methods[] = {method<LTChar_get_text>("get_text", "get_text($self)\n--\n\nGet the character text"),
                                  {}};
  static PyGetSetDef getset[] = {
      VT_LAYOUT_BOX_GETSET(PyLTChar, "Get bounding box as (x0, y0, x1, y1)"),
      property<LTChar_fontname>("fontname", "Font name"),
      property<LTChar_size>("size", "Font size"),
      property<LTChar_upright>("upright", "Whether the character is upright"),
      property<LTChar_adv>("adv", "Character advance width"),
      property<LTChar_matrix>("matrix", "Text rendering matrix (a, b, c, d, e, f)"),
      property<LTChar_mcid>("mcid", "Marked Content ID (for tagged PDF accessibility)"),
      property<LTChar_tag>("tag", "Marked Content tag (e.g., \"P\", \"Span\", \"H1\")"),
      property<LTChar_non_stroking_color>("non_stroking_color", "Non-stroking (fill) color as tuple of floats"),
      property<LTChar_stroking_color>("stroking_color", "Stroking color as tuple of floats"),
      property<LTChar_ncs>("ncs"),
      property<LTChar_scs>("scs"),
      property<LTChar_graphicstate>("graphicstate"),
      {}};
  // Only the repr slot is set; LTChar defines no iteration or length.
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<LTChar_repr>()}, {0, nullptr}};
  return {.name = "_vantrel.LTChar",
          .doc = "Layout character - a single character with position and font info.",
          .methods = methods,
          .getset = getset,
          .slots = slots,
          .instance_dict = true};
}

// LTAnno is the only class in this group given a constructor, taking the text it stores.
ClassSpec PyLTAnno::class_spec() {
  static PyMethodDef methods[] = {method<LTAnno_get_text>("get_text", "get_text($self)\n--\n\n"), {}};
  static PyGetSetDef getset[] = {property<LTAnno_text>("text", "The text content (space, newline, etc.)"), {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<LTAnno_repr>()}, {0, nullptr}};
  return {.name = "_vantrel.LTAnno",
          .doc = "LTAnno(text)\n--\n\nPython wrapper for LTAnno (virtual annotation like spaces/newlines)",
          .constructor = constructor<LTAnno_new>,
          .methods = methods,
          .getset = getset,
          .slots = slots,
          .instance_dict = true};
}

// LTImage has read-only getters and no methods or container slots.
ClassSpec PyLTImage::class_spec() {
  static PyGetSetDef getset[] = {VT_LAYOUT_BOX_GETSET(PyLTImage, nullptr),
                                 property<LTImage_name>("name"),
                                 property<LTImage_srcsize>("srcsize"),
                                 property<LTImage_imagemask>("imagemask"),
                                 property<LTImage_bits>("bits"),
                                 property<LTImage_colorspace>("colorspace"),
                                 {}};
  return {.name = "_vantrel.LTImage", .doc = "Layout image.", .getset = getset, .instance_dict = true};
}

// LTFigure is iterable and has a length through container_slots, but it has no get_text, unlike
// the text containers.
ClassSpec PyLTFigure::class_spec() {
  static PyGetSetDef getset[] = {VT_LAYOUT_BOX_GETSET(PyLTFigure, nullptr),
                                 property<LTFigure_name>("name"),
                                 property<LTFigure_matrix>("matrix"),
                                 {}};
  return {.name = "_vantrel.LTFigure",
          .doc = "Layout figure (Form XObject).",
          .getset = getset,
          .slots = container_slots<PyLTFigure>(),
          .instance_dict = true};
}

// Each of these four specs instantiates text_container_spec for its own type, so none of them
// share static tables.
ClassSpec PyLTTextLineHorizontal::class_spec() {
  return text_container_spec<PyLTTextLineHorizontal>("_vantrel.LTTextLineHorizontal",
                                                     "Layout text line - horizontal.");
}
ClassSpec PyLTTextLineVertical::class_spec() {
  return text_container_spec<PyLTTextLineVertical>("_vantrel.LTTextLineVertical", "Layout text line - vertical.");
}
ClassSpec PyLTTextBoxHorizontal::class_spec() {
  return text_container_spec<PyLTTextBoxHorizontal>("_vantrel.LTTextBoxHorizontal",
                                                    "Layout text box - horizontal.");
}
ClassSpec PyLTTextBoxVertical::class_spec() {
  return text_container_spec<PyLTTextBoxVertical>("_vantrel.LTTextBoxVertical", "Layout text box - vertical.");
}

}  // namespace vantrel::py
