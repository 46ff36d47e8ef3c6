/*
 * Turns Python dicts and sequences into the table module's settings, page geometries and explicit
 * lines. parse_table_settings walks a dict once, writing each known key over a default
 * TableSettings and handing text keys to apply_text_settings_from_dict, which applies a shared
 * tolerance only after the explicit ones; later keys override earlier ones. Page geometries come
 * from dicts or 4-item sequences, with parse_bbox reading each four-number box. Explicit lines
 * become coordinates, curves, rectangles or edges, and unusable items are dropped. Unknown keys in
 * either settings dict are ignored, and borrowed dict items are held with Ref while conversions
 * may run Python code.
 */
#include "binding/params/table_settings.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "binding/convert/objects.h"
#include "binding/py/args.h"
#include "binding/py/convert.h"
#include "binding/py/errors.h"
#include "binding/py/ref.h"

namespace vantrel::py {

namespace {

// A dict key as text; the binder's TypeError for anything but a str.
std::string key_text(PyObject* key) { return From<std::string>::convert(key); }

// A float from anything with a float value; nothing (and no pending error)
// when it has none. Errors other than a failed conversion propagate.
std::optional<double> optional_float(PyObject* o) {
  // A null object, such as an absent dict key, counts as no value.
  if (!o) return std::nullopt;
  const double v = PyFloat_AsDouble(o);
  // -1.0 is also a valid result, so only a pending error marks failure; a Python -1 gives -1.0
  // with no error and is kept.
  if (v == -1.0 && PyErr_Occurred()) {
    clear_conversion_error();
    return std::nullopt;
  }
  return v;
}

// dict[key] borrowed, or null when absent (a failing lookup raises).
PyObject* dict_item(PyObject* dict, const char* key) {
  // The reference is borrowed; callers that run more Python code before using it take their own
  // Ref.
  PyObject* v = PyDict_GetItemString(dict, key);
  return v;
}

template <class T>
T value_as(const std::string& key, PyObject* v) {
  // The key doubles as the argument name, so a wrong value reads "argument 'x_tolerance': ...".
  return convert_argument<T>(key.c_str(), v);
}

}  // namespace

table::TextDir parse_text_dir(const std::string& value) {
  if (value == "ttb") return table::TextDir::Ttb;
  if (value == "btt") return table::TextDir::Btt;
  if (value == "ltr") return table::TextDir::Ltr;
  if (value == "rtl") return table::TextDir::Rtl;
  raise(PyExc_ValueError, "Invalid text direction: " + value);
}

// Each key seen overwrites its field in place, so a later duplicate wins; a shared tolerance is
// held aside in `tolerance` until the loop ends.
void apply_text_settings_from_dict(table::TextSettings& s, PyObject* dict) {
  std::optional<double> tolerance;
  bool saw_x = false;
  bool saw_y = false;
  Py_ssize_t pos = 0;
  PyObject* key = nullptr;
  PyObject* v = nullptr;
  // PyDict_Next gives borrowed key and value; key_text accepts only str keys and raises TypeError
  // for any other.
  while (PyDict_Next(dict, &pos, &key, &v)) {
    // Keep both alive while converting (a value's __float__ may change the dict).
    Ref hold_key = Ref::borrow(key);
    Ref hold_value = Ref::borrow(v);
    const std::string k = key_text(key);
    if (k == "x_tolerance") {
      s.x_tolerance = value_as<double>(k, v);
      saw_x = true;
    } else if (k == "y_tolerance") {
      s.y_tolerance = value_as<double>(k, v);
      saw_y = true;
    } else if (k == "tolerance") {
      tolerance = value_as<double>(k, v);
    } else if (k == "x_tolerance_ratio") {
      s.x_tolerance_ratio = value_as<double>(k, v);
    } else if (k == "y_tolerance_ratio") {
      s.y_tolerance_ratio = value_as<double>(k, v);
    } else if (k == "keep_blank_chars") {
      s.keep_blank_chars = value_as<bool>(k, v);
    } else if (k == "use_text_flow") {
      s.use_text_flow = value_as<bool>(k, v);
    } else if (k == "vertical_ttb") {
      s.vertical_ttb = value_as<bool>(k, v);
    } else if (k == "horizontal_ltr") {
      s.horizontal_ltr = value_as<bool>(k, v);
    } else if (k == "expand_ligatures") {
      s.expand_ligatures = value_as<bool>(k, v);
    } else if (k == "layout") {
      s.layout = value_as<bool>(k, v);
    } else if (k == "line_dir") {
      // The value is converted to a string first, then mapped; an unknown direction name raises
      // ValueError.
      s.line_dir = parse_text_dir(value_as<std::string>(k, v));
    } else if (k == "char_dir") {
      s.char_dir = parse_text_dir(value_as<std::string>(k, v));
    } else if (k == "line_dir_rotated") {
      s.line_dir_rotated = parse_text_dir(value_as<std::string>(k, v));
    } else if (k == "char_dir_rotated") {
      s.char_dir_rotated = parse_text_dir(value_as<std::string>(k, v));
    } else if (k == "split_at_punctuation") {
      s.split_at_punctuation = value_as<std::string>(k, v);
    }
  }
  // The shared tolerance fills only the sides not named in this dict, whatever the key order:
  // {"tolerance": 3, "x_tolerance": 1} gives x 1 and y 3.
  if (tolerance) {
    if (!saw_x) s.x_tolerance = *tolerance;
    if (!saw_y) s.y_tolerance = *tolerance;
  }
}

// Starts from the TableSettings defaults; None or a null pointer returns them untouched.
table::TableSettings parse_table_settings(PyObject* obj) {
  table::TableSettings out;
  if (!obj || obj == Py_None) return out;
  if (!PyDict_Check(obj)) raise(PyExc_ValueError, "table_settings must be a dict when provided");
  // Text settings are edited on a copy and moved back at the end, so text keys from text_settings,
  // text_layout and the text_ prefix all land on one record in dict order.
  table::TextSettings text = out.text_settings;
  Py_ssize_t pos = 0;
  PyObject* key = nullptr;
  PyObject* v = nullptr;
  while (PyDict_Next(obj, &pos, &key, &v)) {
    Ref hold_key = Ref::borrow(key);
    Ref hold_value = Ref::borrow(v);
    const std::string k = key_text(key);
    // text_settings and text_layout are tested before the general text_ prefix, which both also
    // match.
    if (k == "text_settings") {
      if (v == Py_None) continue;
      if (!PyDict_Check(v)) raise(PyExc_ValueError, "text_settings must be a dict when provided");
      apply_text_settings_from_dict(text, v);
    } else if (k == "text_layout") {
      if (v == Py_None) continue;
      text.layout = value_as<bool>(k, v);
    } else if (k.starts_with("text_")) {
      // One key at a time, so that "text_tolerance" sets both tolerances
      // whatever text_x_tolerance came before it.
      Ref one = own(PyDict_New());
      // k.c_str() + 5 skips "text_", so "text_x_tolerance" becomes "x_tolerance"; a remainder the
      // text parser does not know is ignored.
      check(PyDict_SetItemString(one.get(), k.c_str() + 5, v));
      apply_text_settings_from_dict(text, one.get());
    } else if (k == "vertical_strategy") {
      out.vertical_strategy = value_as<std::string>(k, v);
    } else if (k == "horizontal_strategy") {
      out.horizontal_strategy = value_as<std::string>(k, v);
    } else if (k == "snap_tolerance") {
      // Combined keys set both axes at once, so dict order matters: {"snap_x_tolerance": 1,
      // "snap_tolerance": 2} leaves both at 2, while the reverse order leaves x at 1 and y at 2.
      out.snap_x_tolerance = out.snap_y_tolerance = value_as<double>(k, v);
    } else if (k == "snap_x_tolerance") {
      out.snap_x_tolerance = value_as<double>(k, v);
    } else if (k == "snap_y_tolerance") {
      out.snap_y_tolerance = value_as<double>(k, v);
    } else if (k == "join_tolerance") {
      out.join_x_tolerance = out.join_y_tolerance = value_as<double>(k, v);
    } else if (k == "join_x_tolerance") {
      out.join_x_tolerance = value_as<double>(k, v);
    } else if (k == "join_y_tolerance") {
      out.join_y_tolerance = value_as<double>(k, v);
    } else if (k == "edge_min_length") {
      out.edge_min_length = value_as<double>(k, v);
    } else if (k == "edge_min_length_prefilter") {
      out.edge_min_length_prefilter = value_as<double>(k, v);
    } else if (k == "min_words_vertical") {
      // Converted as an unsigned 32-bit count, so the binder's range rule decides what a negative
      // or too large value raises.
      out.min_words_vertical = value_as<std::uint32_t>(k, v);
    } else if (k == "min_words_horizontal") {
      out.min_words_horizontal = value_as<std::uint32_t>(k, v);
    } else if (k == "intersection_tolerance") {
      out.intersection_x_tolerance = out.intersection_y_tolerance = value_as<double>(k, v);
    } else if (k == "intersection_x_tolerance") {
      out.intersection_x_tolerance = value_as<double>(k, v);
    } else if (k == "intersection_y_tolerance") {
      out.intersection_y_tolerance = value_as<double>(k, v);
    } else if (k == "explicit_vertical_lines") {
      // An explicit-line value replaces the whole list; None gives an empty list.
      out.explicit_vertical_lines = parse_explicit_lines(v);
    } else if (k == "explicit_horizontal_lines") {
      out.explicit_horizontal_lines = parse_explicit_lines(v);
    }
  }
  out.text_settings = std::move(text);
  return out;
}

std::array<double, 4> parse_bbox(PyObject* obj, const char* label) {
  // Any pending conversion error is cleared first, so the ValueError below is the only error
  // raised.
  auto fail = [&]() -> void {
    if (PyErr_Occurred()) clear_conversion_error();
    raise(PyExc_ValueError, std::string(label) + " must be a 4-tuple/list of floats");
  };
  std::array<double, 4> out{};
  // A str is a sequence in Python, so it is turned away explicitly before the length check.
  if (PyUnicode_Check(obj) || !is_py_sequence(obj)) fail();
  const Py_ssize_t n = PySequence_Size(obj);
  // A failed size query gives -1, which also takes this branch.
  if (n != 4) fail();
  for (Py_ssize_t i = 0; i < 4; ++i) {
    PyObject* item = PySequence_GetItem(obj, i);
    if (!item) fail();
    Ref hold = Ref::steal(item);
    // Any item without a float value, such as None or a str, fails the whole box.
    const std::optional<double> v = optional_float(item);
    if (!v) fail();
    out[static_cast<std::size_t>(i)] = *v;
  }
  return out;
}

table::PageGeometry parse_page_geometry(PyObject* item) {
  table::PageGeometry g;
  // Dict form: page_bbox and mediabox are required, while initial_doctop and force_crop keep
  // PageGeometry's defaults when absent.
  if (PyDict_Check(item)) {
    PyObject* page_bbox = dict_item(item, "page_bbox");
    if (!page_bbox) raise(PyExc_ValueError, "geometry missing page_bbox");
    // Both boxes are held before the other keys are converted, because a conversion can run Python
    // code that changes the dict.
    Ref hold_pb = Ref::borrow(page_bbox);
    PyObject* mediabox = dict_item(item, "mediabox");
    if (!mediabox) raise(PyExc_ValueError, "geometry missing mediabox");
    Ref hold_mb = Ref::borrow(mediabox);
    if (PyObject* d = dict_item(item, "initial_doctop")) g.initial_doctop = convert_argument<double>("initial_doctop", d);
    if (PyObject* f = dict_item(item, "force_crop")) g.force_crop = convert_argument<bool>("force_crop", f);
    g.page_bbox = parse_bbox(page_bbox, "page_bbox");
    g.mediabox = parse_bbox(mediabox, "mediabox");
    return g;
  }
  if (!is_py_sequence(item)) raise(PyExc_ValueError, "geometry must be a dict or 4-item sequence");
  const Py_ssize_t n = PySequence_Size(item);
  if (n != 4) {
    // A size-query error is cleared so that the ValueError replaces it.
    if (n < 0) PyErr_Clear();
    raise(PyExc_ValueError, "geometry must be a 4-item sequence");
  }
  // Sequence order is page_bbox, mediabox, initial_doctop, force_crop; the scalars are converted
  // before the boxes, so a bad doctop is reported before a bad box.
  Ref page_bbox = own(PySequence_GetItem(item, 0));
  Ref mediabox = own(PySequence_GetItem(item, 1));
  Ref doctop = own(PySequence_GetItem(item, 2));
  Ref crop = own(PySequence_GetItem(item, 3));
  g.initial_doctop = convert_argument<double>("initial_doctop", doctop.get());
  g.force_crop = convert_argument<bool>("force_crop", crop.get());
  g.page_bbox = parse_bbox(page_bbox.get(), "page_bbox");
  g.mediabox = parse_bbox(mediabox.get(), "mediabox");
  return g;
}

std::vector<table::PageGeometry> parse_page_geometries(PyObject* geometries) {
  if (!is_py_sequence(geometries)) raise(PyExc_ValueError, "geometries must be a list/tuple");
  const Py_ssize_t n = PySequence_Size(geometries);
  // The pending error from the size query propagates as is.
  if (n < 0) throw_error();
  std::vector<table::PageGeometry> out;
  out.reserve(detail::reserve_for(geometries, n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    Ref item = own(PySequence_GetItem(geometries, i));
    // The first bad geometry raises, and the partly built vector is dropped.
    out.push_back(parse_page_geometry(item.get()));
  }
  return out;
}

namespace {

// A number item of an explicit-line list (not a bool-like str or container).
bool is_number(PyObject* o) {
  // PyNumber_Check also accepts other objects that implement numeric conversion, so the caller
  // still turns away strs and bytes and skips an item whose float conversion fails.
  return PyFloat_Check(o) || PyLong_Check(o) || PyNumber_Check(o);
}

std::optional<double> dict_float(PyObject* dict, const char* key) {
  return optional_float(dict_item(dict, key));
}

table::ExplicitLine edge_line(PyObject* dict, double x0, double x1, double top, double bottom) {
  table::EdgeObj e;
  e.x0 = x0;
  e.x1 = x1;
  e.top = top;
  e.bottom = bottom;
  // Width and height default to the extents: x0 10 and x1 30 give width 20 unless the dict
  // supplies one.
  e.width = dict_float(dict, "width").value_or(x1 - x0);
  e.height = dict_float(dict, "height").value_or(bottom - top);
  e.object_type = table::edge_type::kExplicitEdge;
  PyObject* o = dict_item(dict, "orientation");
  std::string_view given;
  // Only a str orientation counts; any other value is treated as not given.
  if (o && PyUnicode_Check(o)) {
    Py_ssize_t len = 0;
    const char* s = PyUnicode_AsUTF8AndSize(o, &len);
    if (!s) throw_error();
    given = std::string_view(s, static_cast<std::size_t>(len));
  }
  if (given == "v") {
    e.orientation = table::Orientation::Vertical;
  } else if (given == "h") {
    e.orientation = table::Orientation::Horizontal;
  } else if (std::abs(x0 - x1) < 1e-9) {
    e.orientation = table::Orientation::Vertical;
  } else if (std::abs(top - bottom) < 1e-9) {
    e.orientation = table::Orientation::Horizontal;
  }
  return table::ExplicitLine{table::ExplicitLine::Edge{e}};
}

}  // namespace

std::vector<table::ExplicitLine> parse_explicit_lines(PyObject* obj) {
  std::vector<table::ExplicitLine> out;
  if (obj == Py_None) return out;
  if (!is_py_sequence(obj)) raise(PyExc_ValueError, "explicit lines must be a list/tuple");
  const Py_ssize_t n = PySequence_Size(obj);
  if (n < 0) throw_error();
  for (Py_ssize_t i = 0; i < n; ++i) {
    Ref item = own(PySequence_GetItem(obj, i));
    PyObject* it = item.get();
    if (PyDict_Check(it)) {
      // A dict with pts is a curve whatever its other keys; the points must convert as a list of
      // pairs.
      if (PyObject* pts = dict_item(it, "pts")) {
        Ref hold = Ref::borrow(pts);
        auto points = convert_argument<std::vector<std::array<double, 2>>>("pts", pts);
        table::ExplicitLine::Curve curve;
        curve.points.reserve(points.size());
        for (const auto& p : points) curve.points.emplace_back(p[0], p[1]);
        out.push_back(table::ExplicitLine{std::move(curve)});
        continue;
      }
      const auto x0 = dict_float(it, "x0");
      const auto x1 = dict_float(it, "x1");
      const auto top = dict_float(it, "top");
      const auto bottom = dict_float(it, "bottom");
      // An edge or rect needs all four coordinates as floats; a dict lacking any of them is
      // skipped without error.
      if (!x0 || !x1 || !top || !bottom) continue;
      PyObject* type = dict_item(it, "object_type");
      if (type && PyUnicode_Check(type) && PyUnicode_CompareWithASCIIString(type, "rect") == 0) {
        // BBox takes x0, top, x1, bottom in that order.
        out.push_back(table::ExplicitLine{table::ExplicitLine::Rect{table::BBox{*x0, *top, *x1, *bottom}}});
      } else {
        out.push_back(edge_line(it, *x0, *x1, *top, *bottom));
      }
      continue;
    }
    // Of the non-dict items, only numbers become coordinate lines; strs, bytes, None and
    // containers are skipped, as is a number whose float conversion fails.
    if (!PyUnicode_Check(it) && !PyBytes_Check(it) && it != Py_None && is_number(it)) {
      if (const std::optional<double> v = optional_float(it)) {
        out.push_back(table::ExplicitLine{table::ExplicitLine::Coord{*v}});
      }
    }
  }
  return out;
}

}  // namespace vantrel::py
