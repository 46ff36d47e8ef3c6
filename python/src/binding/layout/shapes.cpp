// LTLine, LTRect and LTCurve: painted paths as plain values that Python
// code can also build. Colours and the constructor's dashing are read
// leniently (unreadable values become None); the dashing_style and
// original_path setters are strict.
#include <string>
#include <utility>

#include "binding/layout/to_python.h"
#include "binding/layout/values.h"
#include "binding/py/binding.h"
#include "utils/numeric.h"

namespace vantrel::py {

namespace {

// The box of the points starts from the first point and widens with each later one. For example,
// (1,5), (4,2), (3,7) gives (1, 2, 4, 7).
LBox bbox_from_pts(const std::vector<LPoint>& pts) {
  // No points give a zero box at the origin instead of an error.
  if (pts.empty()) return {0.0, 0.0, 0.0, 0.0};
  LBox b{pts[0][0], pts[0][1], pts[0][0], pts[0][1]};
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const double x = pts[i][0], y = pts[i][1];
    // Plain comparisons: a NaN never replaces a bound.
    if (x < b[0]) b[0] = x;
    if (y < b[1]) b[1] = y;
    if (x > b[2]) b[2] = x;
    if (y > b[3]) b[3] = y;
  }
  return b;
}

// Runs f(); a Python error it raises is cleared and nothing is returned.
template <class T, class F>
std::optional<T> lenient(F&& f) {
  // Only Error, which goes with a set Python exception, is caught. Any other C++ exception passes
  // through.
  try {
    return std::forward<F>(f)();
  } catch (const Error&) {
    PyErr_Clear();
    return std::nullopt;
  }
}

// A colour is read first as a list of numbers, then as one number turned into a one-component
// colour, so 0.5 gives [0.5]. A value readable as neither gives None, with the error cleared.
std::optional<LColor> parse_color(PyObject* o) {
  if (!o || o == Py_None) return std::nullopt;
  if (auto list = lenient<LColor>([&] { return From<LColor>::convert(o); })) return list;
  if (auto one = lenient<double>([&] { return From<double>::convert(o); })) return LColor{*one};
  return std::nullopt;
}

// A tuple (pattern, phase) is required; ([3, 2], 0) gives pattern {3, 2} and phase 0. Errors
// propagate to the caller.
layout::DashingStyle dashing_strict(PyObject* o) {
  detail::require_tuple(o, 2);
  // PyTuple_GET_ITEM does no checking of its own, so it relies on require_tuple having confirmed a
  // tuple of two entries.
  std::vector<double> pattern = From<std::vector<double>>::convert(PyTuple_GET_ITEM(o, 0));
  double phase = From<double>::convert(PyTuple_GET_ITEM(o, 1));
  return {std::move(pattern), phase};
}

// In the constructor, a malformed dashing becomes None instead of an error.
std::optional<layout::DashingStyle> parse_dashing(PyObject* o) {
  if (!o || o == Py_None) return std::nullopt;
  return lenient<layout::DashingStyle>([&] { return dashing_strict(o); });
}

std::vector<LPoint> points_of(PyObject* o) { return From<std::vector<LPoint>>::convert(o); }

// Each segment is a sequence whose first entry is a one-character str command; the remaining
// entries are its points. Any malformed segment raises.
std::optional<PyOriginalPath> parse_original_path(PyObject* o) {
  if (!o || o == Py_None) return std::nullopt;
  const Py_ssize_t n = detail::require_sequence(o);
  PyOriginalPath path;
  path.reserve(detail::reserve_for(o, n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    Ref seg = own(PySequence_GetItem(o, i));
    const Py_ssize_t m = detail::require_sequence(seg.get());
    if (m == 0) raise(PyExc_TypeError, "original_path segment must contain at least a command");
    Ref cmd_obj = own(PySequence_GetItem(seg.get(), 0));
    const std::string cmd = From<std::string>::convert(cmd_obj.get());
    if (cmd.empty()) raise(PyExc_TypeError, "original_path command cannot be empty");
    // The length counts code points, not UTF-8 bytes, so a non-ASCII single character passes.
    if (PyUnicode_GET_LENGTH(cmd_obj.get()) != 1)
      raise(PyExc_TypeError, "original_path command must be a single character");
    std::vector<LPoint> pts;
    // A single entry after the command may be a list of points or one point, and the list reading
    // is tried first. Both ('l', [(1, 2), (3, 4)]) and ('l', (1, 2)) are accepted.
    if (m == 2) {
      Ref item = own(PySequence_GetItem(seg.get(), 1));
      if (auto list = lenient<std::vector<LPoint>>([&] { return points_of(item.get()); })) {
        pts.assign(list->begin(), list->end());
      } else {
        pts.push_back(From<LPoint>::convert(item.get()));
      }
    } else {
      // With several entries, each one is a point, so ('c', (1, 2), (3, 4), (5, 6)) gives three
      // points. A command alone gives none.
      for (Py_ssize_t k = 1; k < m; ++k) {
        Ref item = own(PySequence_GetItem(seg.get(), k));
        pts.push_back(From<LPoint>::convert(item.get()));
      }
    }
    // The command is stored as its code point, read from the str object.
    path.emplace_back(static_cast<char32_t>(PyUnicode_READ_CHAR(cmd_obj.get(), 0)), std::move(pts));
  }
  return path;
}

// Each segment comes back as one flat tuple (command, point, ...), so ('l', [(1, 2)]) set in is
// read back as ('l', (1, 2)).
Ref original_path_to_py(const std::optional<PyOriginalPath>& path) {
  if (!path) return none();
  Ref list = own(PyList_New(static_cast<Py_ssize_t>(path->size())));
  for (std::size_t i = 0; i < path->size(); ++i) {
    const auto& [cmd, pts] = (*path)[i];
    Ref t = own(PyTuple_New(static_cast<Py_ssize_t>(pts.size() + 1)));
    // The SET_ITEM macros steal the reference, hence release().
    PyTuple_SET_ITEM(t.get(), 0, own(PyUnicode_FromOrdinal(static_cast<int>(cmd))).release());
    for (std::size_t k = 0; k < pts.size(); ++k)
      PyTuple_SET_ITEM(t.get(), static_cast<Py_ssize_t>(k + 1), lv::point_tuple(pts[k]).release());
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), t.release());
  }
  return list;
}

// The constructor's arguments, shared by the three classes.
struct ShapeArgs {
  double linewidth;
  std::vector<LPoint> pts;
  bool stroke, fill, evenodd;
  std::optional<LColor> stroking_color, non_stroking_color;
  std::optional<layout::DashingStyle> dashing;
};

// Binds eight arguments by position or keyword, with linewidth and pts required, as
// kShapeSignatureTail shows. stroke, fill and evenodd default to False. Colours and dashing are
// read leniently from their raw objects.
ShapeArgs bind_shape(const char* name, Args args) {
  Bound a = args.bind(name,
                      {"linewidth", "pts", "stroke", "fill", "evenodd", "stroking_color", "non_stroking_color",
                       "dashing"},
                      2);
  ShapeArgs s;
  s.linewidth = a.get<double>(0);
  s.pts = a.get<std::vector<LPoint>>(1);
  s.stroke = a.get<bool>(2, false);
  s.fill = a.get<bool>(3, false);
  s.evenodd = a.get<bool>(4, false);
  s.stroking_color = parse_color(a.raw(5));
  s.non_stroking_color = parse_color(a.raw(6));
  s.dashing = parse_dashing(a.raw(7));
  return s;
}

// The optional values are moved out of s, and pts and evenodd are left to each constructor. mcid,
// tag and original_path stay unset on shapes built from Python.
void fill_common(PyShapeCommon& out, ShapeArgs& s) {
  out.linewidth = s.linewidth;
  out.stroke = s.stroke;
  out.fill = s.fill;
  out.stroking_color = std::move(s.stroking_color);
  out.non_stroking_color = std::move(s.non_stroking_color);
  out.dashing_style = std::move(s.dashing);
}

Ref LTCurve_new(PyTypeObject* type, Args args) {
  ShapeArgs s = bind_shape("LTCurve", args);
  PyLTCurve c;
  c.bbox = bbox_from_pts(s.pts);
  c.evenodd = s.evenodd;
  fill_common(c, s);
  c.pts = std::move(s.pts);
  return make_as<PyLTCurve>(type, std::move(c));
}

// The box comes from pts, and then the points are dropped. evenodd is read but not kept for a
// rectangle.
Ref LTRect_new(PyTypeObject* type, Args args) {
  ShapeArgs s = bind_shape("LTRect", args);
  PyLTRect r;
  r.bbox = bbox_from_pts(s.pts);
  fill_common(r, s);
  return make_as<PyLTRect>(type, std::move(r));
}

// Only the first two points count. One point gives a zero-length line at that point, no points
// give a line at the origin, and any later points are ignored.
Ref LTLine_new(PyTypeObject* type, Args args) {
  ShapeArgs s = bind_shape("LTLine", args);
  PyLTLine l;
  if (!s.pts.empty()) {
    l.p0 = s.pts[0];
    l.p1 = s.pts.size() >= 2 ? s.pts[1] : s.pts[0];
  }
  // The box comes from p0 and p1 only. For pts [(5,1), (2,3), (9,9)], that gives (2, 1, 5, 3).
  l.bbox = bbox_from_pts({l.p0, l.p1});
  fill_common(l, s);
  return make_as<PyLTLine>(type, std::move(l));
}

// Shared attributes, for each of the three binding types.
template <class T> Ref get_linewidth(T& s) { return new_float(s.linewidth); }
// Each getter template is instantiated once per shape type through VT_SHAPE_COMMON_GETSET.
template <class T> Ref get_stroke(T& s) { return new_bool(s.stroke); }
template <class T> Ref get_fill(T& s) { return new_bool(s.fill); }
template <class T> Ref get_stroking_color(T& s) { return lv::opt_color(s.stroking_color); }
template <class T> Ref get_non_stroking_color(T& s) { return lv::opt_color(s.non_stroking_color); }
template <class T> Ref get_mcid(T& s) { return lv::opt_int(s.mcid); }
template <class T> Ref get_tag(T& s) { return lv::opt_str(s.tag); }
template <class T> Ref get_original_path(T& s) { return original_path_to_py(s.original_path); }
// None clears the path. A malformed path raises from parse_original_path and leaves the old value
// in place.
template <class T> void set_original_path(T& s, PyObject* v) { s.original_path = parse_original_path(v); }

template <class T>
Ref get_dashing_style(T& s) {
  // The dashing is returned as (list, float), for example ([3.0, 2.0], 0.0).
  if (!s.dashing_style) return none();
  Ref pattern = lv::float_list(s.dashing_style->first);
  Ref phase = new_float(s.dashing_style->second);
  return own(PyTuple_Pack(2, pattern.get(), phase.get()));
}
// Unlike the constructor, this setter raises on a malformed value, reported under the attribute
// name. The old value stays, because assignment happens only after a full read.
template <class T>
void set_dashing_style(T& s, PyObject* v) {
  if (v == Py_None) {
    s.dashing_style.reset();
    return;
  }
  try {
    s.dashing_style = dashing_strict(v);
  } catch (const Error&) {
    rethrow_for_argument("dashing_style");
  }
}

Ref LTCurve_pts(PyLTCurve& s) { return lv::points_list(s.pts); }
Ref LTCurve_evenodd(PyLTCurve& s) { return new_bool(s.evenodd); }
// A line's pts is always the two points [p0, p1], whatever was passed in.
Ref LTLine_pts(PyLTLine& s) { return lv::points_list({s.p0, s.p1}); }
Ref LTLine_p0(PyLTLine& s) { return lv::point_tuple(s.p0); }
Ref LTLine_p1(PyLTLine& s) { return lv::point_tuple(s.p1); }

// Only the number of points is shown.
Ref LTCurve_repr(PyLTCurve& s) { return new_str("LTCurve(pts=" + std::to_string(s.pts.size()) + ")"); }

// Writes n doubles as a parenthesised, comma-separated tuple in the shortest debug form.
void append_debug_tuple(std::string& out, const double* v, std::size_t n) {
  out += '(';
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ", ";
    out += utils::format_shortest_debug(v[i]);
  }
  out += ')';
}

// linewidth uses format_shortest, while the box corners use the debug form.
Ref LTRect_repr(PyLTRect& s) {
  std::string out = "LTRect(bbox=";
  append_debug_tuple(out, s.bbox.data(), 4);
  out += ", linewidth=";
  out += utils::format_shortest(s.linewidth);
  out += ")";
  return new_str(out);
}

Ref LTLine_repr(PyLTLine& s) {
  std::string out = "LTLine(p0=";
  append_debug_tuple(out, s.p0.data(), 2);
  out += ", p1=";
  append_debug_tuple(out, s.p1.data(), 2);
  out += ")";
  return new_str(out);
}

// Only dashing_style and original_path have setters here; every other shared attribute is
// read-only.
#define VT_SHAPE_COMMON_GETSET(T)                                                        \
  property<get_linewidth<T>>("linewidth", "Line width"),                                 \
      property<get_stroke<T>>("stroke", "Whether the path is stroked"),                  \
      property<get_fill<T>>("fill", "Whether the path is filled"),                       \
      property<get_stroking_color<T>>("stroking_color", "Stroking color"),               \
      property<get_non_stroking_color<T>>("non_stroking_color", "Non-stroking (fill) color"), \
      property<get_dashing_style<T>, set_dashing_style<T>>("dashing_style", "Dashing style: (pattern, phase)"), \
      property<get_mcid<T>>("mcid", "Marked Content ID"),                                \
      property<get_tag<T>>("tag", "Marked Content tag"),                                 \
      property<get_original_path<T>, set_original_path<T>>("original_path"),             \
      VT_LAYOUT_BOX_GETSET(T, "Get bounding box as (x0, y0, x1, y1)")

// The text before "--" and a blank line in a type's doc is the constructor signature CPython
// reports. Each class prefixes its own name.
const char kShapeSignatureTail[] =
    "(linewidth, pts, stroke=False, fill=False, evenodd=False, stroking_color=None, non_stroking_color=None, "
    "dashing=None)\n--\n\n";

}  // namespace

ClassSpec PyLTCurve::class_spec() {
  static PyGetSetDef getset[] = {property<LTCurve_pts>("pts", "Control points"),
                                 property<LTCurve_evenodd>("evenodd", "Even-odd fill rule"),
                                 VT_SHAPE_COMMON_GETSET(PyLTCurve),
                                 {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<LTCurve_repr>()}, {0, nullptr}};
  // The doc string is static so the c_str pointer stays valid for as long as the type lives.
  static const std::string doc = std::string("LTCurve") + kShapeSignatureTail + "Python wrapper for LTCurve";
  return {.name = "_vantrel.LTCurve",
          .doc = doc.c_str(),
          .constructor = constructor<LTCurve_new>,
          .getset = getset,
          .slots = slots,
          .instance_dict = true};
}

ClassSpec PyLTRect::class_spec() {
  static PyGetSetDef getset[] = {VT_SHAPE_COMMON_GETSET(PyLTRect), {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<LTRect_repr>()}, {0, nullptr}};
  static const std::string doc =
      std::string("LTRect") + kShapeSignatureTail + "Layout rectangle - a rectangle in the PDF.";
  return {.name = "_vantrel.LTRect",
          .doc = doc.c_str(),
          .constructor = constructor<LTRect_new>,
          .getset = getset,
          .slots = slots,
          .instance_dict = true};
}

ClassSpec PyLTLine::class_spec() {
  // The table holds only the sentinel, so a line has no methods of its own.
  static PyMethodDef methods[] = {{}};
  static PyGetSetDef getset[] = {property<LTLine_pts>("pts", "Get points as a list"),
                                 property<LTLine_p0>("p0", "Start point"),
                                 property<LTLine_p1>("p1", "End point"),
                                 VT_SHAPE_COMMON_GETSET(PyLTLine),
                                 {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<LTLine_repr>()}, {0, nullptr}};
  static const std::string doc =
      std::string("LTLine") + kShapeSignatureTail + "Layout line - a straight line in the PDF.";
  return {.name = "_vantrel.LTLine",
          .doc = doc.c_str(),
          .constructor = constructor<LTLine_new>,
          .methods = methods,
          .getset = getset,
          .slots = slots,
          .instance_dict = true};
}

}  // namespace vantrel::py
