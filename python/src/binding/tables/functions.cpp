// extract_tables_from_document, _extract_tables_core and
// _extract_tables_from_page_objects.
#include "binding/tables/functions.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "api/options.h"
#include "arena/page_arena.h"
#include "binding/convert/objects.h"
#include "binding/document/py_document.h"
#include "binding/extract/common.h"
#include "layout/table/edges.h"
#include "layout/table/finder.h"
#include "layout/table/page_objects.h"
#include "binding/params/py_laparams.h"
#include "binding/params/table_settings.h"
#include "binding/py/binding.h"
#include "binding/py/gil.h"

namespace vantrel::py {

namespace {

// Options that differ from the defaults only in laparams, which stays unset when the caller passes
// none.
api::ExtractOptions options_with(std::optional<layout::LAParams> laparams) {
  api::ExtractOptions options;
  options.laparams = std::move(laparams);
  return options;
}

}  // namespace

// Builds a list of tables, each a list of rows, each a list of cells. PyList_SET_ITEM steals each
// release()d reference into a fresh list slot, and every slot is filled before the list is
// returned.
Ref tables_to_py(const api::PageTables& tables) {
  Ref out = own(PyList_New(static_cast<Py_ssize_t>(tables.size())));
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const table::ExtractedTable& rows = tables[t];
    Ref py_rows = own(PyList_New(static_cast<Py_ssize_t>(rows.size())));
    for (std::size_t r = 0; r < rows.size(); ++r) {
      Ref py_row = own(PyList_New(static_cast<Py_ssize_t>(rows[r].size())));
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        // An empty cell becomes None; a filled one becomes its text as str.
        Ref cell = rows[r][c] ? new_str(*rows[r][c]) : none();
        PyList_SET_ITEM(py_row.get(), static_cast<Py_ssize_t>(c), cell.release());
      }
      PyList_SET_ITEM(py_rows.get(), static_cast<Py_ssize_t>(r), py_row.release());
    }
    PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(t), py_rows.release());
  }
  return out;
}

namespace {

Ref extract_tables_from_document(PyObject*, Args args) {
  // Only doc and geometries are required; settings and laparams may be omitted.
  Bound a = args.bind("extract_tables_from_document", {"doc", "geometries", "table_settings", "laparams"}, 2);
  PyPDFDocument& doc = a.convert(0, document_argument);
  std::optional<layout::LAParams> laparams;
  if (a.has(3)) laparams = checked_laparams(a.convert(3, laparams_argument));
  const table::TableSettings settings = parse_table_settings(a.raw(2));
  const api::ExtractOptions options = options_with(std::move(laparams));
  const std::vector<table::PageGeometry> geometries = parse_page_geometries(a.raw(1));
  // A local shared_ptr copy keeps the core document alive through the call made without the GIL.
  std::shared_ptr<const document::PDFDocument> core = doc.inner;
  std::vector<api::PageTables> pages = with_prefix("Failed to extract tables: ", [&] {
    return without_gil([&] {
      return api::high_level::extract_tables_with_document_geometries(core, options, settings, geometries);
    });
  });
  // One entry per page, in the order the core returned them, each converted by tables_to_py.
  Ref out = own(PyList_New(static_cast<Py_ssize_t>(pages.size())));
  for (std::size_t i = 0; i < pages.size(); ++i)
    PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), tables_to_py(pages[i]).release());
  return out;
}

// Follows the same path as extract_tables_from_document, but for one page, with its geometry given
// piece by piece.
Ref extract_tables_core(PyObject*, Args args) {
  Bound a = args.bind("_extract_tables_core",
                      {"doc", "page_index", "page_bbox", "mediabox", "initial_doctop", "table_settings", "laparams",
                       "force_crop"},
                      4);
  PyPDFDocument& doc = a.convert(0, document_argument);
  const auto page_index = a.get<std::size_t>(1);
  table::PageGeometry geometry;
  geometry.page_bbox = a.get<std::array<double, 4>>(2);
  geometry.mediabox = a.get<std::array<double, 4>>(3);
  // initial_doctop defaults to 0.0 and force_crop to false when omitted.
  geometry.initial_doctop = a.get<double>(4, 0.0);
  const table::TableSettings settings = parse_table_settings(a.raw(5));
  std::optional<layout::LAParams> laparams;
  if (a.has(6)) laparams = checked_laparams(a.convert(6, laparams_argument));
  geometry.force_crop = a.get<bool>(7, false);
  const api::ExtractOptions options = options_with(std::move(laparams));
  std::shared_ptr<const document::PDFDocument> core = doc.inner;
  api::PageTables tables = with_prefix("Failed to extract tables: ", [&] {
    return without_gil([&] {
      return api::high_level::extract_tables_for_page_indexed(core, page_index, geometry, options, settings);
    });
  });
  return tables_to_py(tables);
}

// ---- page objects given as dicts ----

// A number under `key`, or nothing when absent or without a float value.
std::optional<double> dict_f64(PyObject* dict, const char* key) {
  // PyDict_GetItemString returns a borrowed reference and suppresses errors, so a missing key and
  // a failed lookup both give nothing.
  PyObject* v = PyDict_GetItemString(dict, key);
  if (!v) return std::nullopt;
  // Holds its own reference because PyFloat_AsDouble may run a __float__ method that could drop
  // the value from the dict.
  Ref hold = Ref::borrow(v);
  const double d = PyFloat_AsDouble(v);
  // -1.0 is also a genuine value, so only a pending error marks failure. A str such as "abc"
  // raises TypeError here, which is cleared and read as absent.
  if (d == -1.0 && PyErr_Occurred()) {
    clear_conversion_error();
    return std::nullopt;
  }
  return d;
}

// A tuple of exactly two numbers as a point.
std::optional<table::Point> point_of(PyObject* o) {
  // Only a real tuple counts: (3, 4) gives Point{3, 4}, while a list [3, 4] or a triple gives
  // nothing.
  if (!PyTuple_Check(o) || PyTuple_GET_SIZE(o) != 2) return std::nullopt;
  std::array<double, 2> p{};
  for (Py_ssize_t i = 0; i < 2; ++i) {
    PyObject* item = PyTuple_GET_ITEM(o, i);
    const double d = PyFloat_AsDouble(item);
    if (d == -1.0 && PyErr_Occurred()) {
      clear_conversion_error();
      return std::nullopt;
    }
    p[static_cast<std::size_t>(i)] = d;
  }
  return table::Point{p[0], p[1]};
}

std::vector<table::Point> points_from_obj(PyObject* value) {
  std::vector<table::Point> out;
  // A str is a sequence but not a point list, so it yields no points, like None or a non-sequence.
  if (!value || PyUnicode_Check(value) || !is_py_sequence(value)) return out;
  const Py_ssize_t n = PySequence_Size(value);
  if (n < 0) {
    PyErr_Clear();
    return out;
  }
  for (Py_ssize_t i = 0; i < n; ++i) {
    // A new reference or null; a failing element is skipped rather than aborting the whole list.
    PyObject* raw = PySequence_GetItem(value, i);
    if (!raw) {
      PyErr_Clear();
      continue;
    }
    Ref item = Ref::steal(raw);
    if (auto p = point_of(item.get())) {
      out.push_back(*p);
      continue;
    }
    // A path segment: an operator letter, then one or three points.
    if (PyUnicode_Check(item.get()) || PyBytes_Check(item.get()) || !is_py_sequence(item.get())) continue;
    const Py_ssize_t m = PySequence_Size(item.get());
    if (m < 0) {
      PyErr_Clear();
      continue;
    }
    // For [("m", (0, 0)), ("l", (10, 0))], each segment fails point_of because "m" is not a
    // number. This loop then keeps (0, 0) and (10, 0).
    for (Py_ssize_t j = 0; j < m; ++j) {
      PyObject* mraw = PySequence_GetItem(item.get(), j);
      if (!mraw) {
        PyErr_Clear();
        continue;
      }
      Ref member = Ref::steal(mraw);
      if (auto p = point_of(member.get())) out.push_back(*p);
    }
  }
  return out;
}

// An absent key gives an empty Ref, so the caller's if skips that object kind. A lookup error
// propagates, and a present non-sequence raises ValueError with message.
Ref sequence_for(PyObject* objects, const char* key, const char* message) {
  Ref k = own(PyUnicode_FromString(key));
  PyObject* v = PyDict_GetItemWithError(objects, k.get());
  if (!v) {
    if (PyErr_Occurred()) throw_error();
    return Ref();
  }
  Ref hold = Ref::borrow(v);
  if (!is_py_sequence(v)) raise(PyExc_ValueError, message);
  return hold;
}

template <class F>
void for_each_dict(PyObject* seq, F&& f) {
  // Unlike the per-object lookups, a size failure here raises.
  const Py_ssize_t n = PySequence_Size(seq);
  if (n < 0) throw_error();
  for (Py_ssize_t i = 0; i < n; ++i) {
    Ref item = own(PySequence_GetItem(seq, i));
    // Non-dict entries are skipped silently.
    if (PyDict_Check(item.get())) f(item.get());
  }
}

Ref extract_tables_from_page_objects(PyObject*, Args args) {
  Bound a = args.bind("_extract_tables_from_page_objects",
                      {"objects", "page_bbox", "mediabox", "initial_doctop", "table_settings", "force_crop"}, 3);
  // The first three parameters are required; the rest default as the docstring lists.
  const double initial_doctop = a.get<double>(3, 0.0);
  const bool force_crop = a.get<bool>(5, false);
  const table::TableSettings settings = parse_table_settings(a.raw(4));
  table::PageGeometry geometry;
  geometry.page_bbox = parse_bbox(a.raw(1), "page_bbox");
  geometry.mediabox = parse_bbox(a.raw(2), "mediabox");
  geometry.initial_doctop = initial_doctop;
  geometry.force_crop = force_crop;
  PyObject* objects = a.raw(0);
  // Checked only after every other argument has been parsed.
  if (!PyDict_Check(objects)) raise(PyExc_ValueError, "page objects must be a dict");

  // Interns char text. Its context goes to the extraction at the end, so the arena must live until
  // then.
  arena::PageArena arena;
  std::vector<table::CharObj> chars;
  std::vector<table::EdgeObj> edges;

  // Each object kind is optional; keys other than char, line, rect and curve are ignored.
  if (Ref seq = sequence_for(objects, "char", "char objects must be a list/tuple")) {
    for_each_dict(seq.get(), [&](PyObject* d) {
      PyObject* text = PyDict_GetItemString(d, "text");
      if (!text) return;
      std::string t;
      if (PyUnicode_Check(text)) {
        t = From<std::string>::convert(text);
      } else if (PyBytes_Check(text)) {
        // Bytes are decoded as UTF-8 with replacement, so invalid bytes become U+FFFD instead of
        // failing.
        Ref decoded = own(PyUnicode_DecodeUTF8(PyBytes_AS_STRING(text), PyBytes_GET_SIZE(text), "replace"));
        t = From<std::string>::convert(decoded.get());
      } else {
        // Any other text type drops the char.
        return;
      }
      const auto x0 = dict_f64(d, "x0");
      const auto x1 = dict_f64(d, "x1");
      const auto top = dict_f64(d, "top");
      const auto bottom = dict_f64(d, "bottom");
      // A char missing any of the four edges, or holding a non-number there, is dropped.
      if (!x0 || !x1 || !top || !bottom) return;
      // Read in this order: a value's float conversion may be Python code.
      const auto doctop = dict_f64(d, "doctop");
      const auto width = dict_f64(d, "width");
      const auto height = dict_f64(d, "height");
      // A missing size counts as 0.0.
      const double size = dict_f64(d, "size").value_or(0.0);
      PyObject* upright = PyDict_GetItemString(d, "upright");
      table::CharObj c = table::char_object(arena.intern(t), table::BBox{*x0, *top, *x1, *bottom}, initial_doctop,
                                            size, upright && PyBool_Check(upright) ? upright == Py_True : true);
      // doctop, width and height override what char_object derived, and only when they are given.
      if (doctop) c.doctop = *doctop;
      if (width) c.width = *width;
      if (height) c.height = *height;
      chars.push_back(c);
    });
  }
  if (Ref seq = sequence_for(objects, "line", "line objects must be a list/tuple")) {
    for_each_dict(seq.get(), [&](PyObject* d) {
      const auto x0 = dict_f64(d, "x0");
      const auto x1 = dict_f64(d, "x1");
      const auto top = dict_f64(d, "top");
      const auto bottom = dict_f64(d, "bottom");
      if (!x0 || !x1 || !top || !bottom) return;
      const auto width = dict_f64(d, "width");
      const auto height = dict_f64(d, "height");
      // Width and height, when given, override what line_edge derived.
      table::EdgeObj e = table::line_edge(table::BBox{*x0, *top, *x1, *bottom});
      if (width) e.width = *width;
      if (height) e.height = *height;
      edges.push_back(e);
    });
  }
  if (Ref seq = sequence_for(objects, "rect", "rect objects must be a list/tuple")) {
    for_each_dict(seq.get(), [&](PyObject* d) {
      const auto x0 = dict_f64(d, "x0");
      const auto x1 = dict_f64(d, "x1");
      const auto top = dict_f64(d, "top");
      const auto bottom = dict_f64(d, "bottom");
      if (!x0 || !x1 || !top || !bottom) return;
      // One rect contributes every edge that rect_edges returns for its box.
      for (const table::EdgeObj& e : table::rect_edges(table::BBox{*x0, *top, *x1, *bottom})) edges.push_back(e);
    });
  }
  if (Ref seq = sequence_for(objects, "curve", "curve objects must be a list/tuple")) {
    for_each_dict(seq.get(), [&](PyObject* d) {
      std::vector<table::Point> pts = points_from_obj(PyDict_GetItemString(d, "pts"));
      // Falls back to path when pts gives fewer than two points; fewer than two from both drops
      // the curve.
      if (pts.size() < 2) pts = points_from_obj(PyDict_GetItemString(d, "path"));
      if (pts.size() < 2) return;
      for (const table::EdgeObj& e : table::curve_to_edges(pts, table::edge_type::kCurveEdge)) edges.push_back(e);
    });
  }
  // Runs with the GIL held, unlike the document functions, on the chars and edges gathered above.
  api::PageTables tables =
      table::extract_tables_from_objects(std::move(chars), std::move(edges), geometry, settings, arena.context());
  return tables_to_py(tables);
}

}  // namespace

PyMethodDef extract_tables_from_document_def = method<extract_tables_from_document>(
    "extract_tables_from_document",
    "extract_tables_from_document(doc, geometries, table_settings=None, laparams=None)\n--\n\n"
    "Extract tables from a document using per-page geometry.");
PyMethodDef extract_tables_core_def = method<extract_tables_core>(
    "_extract_tables_core",
    "_extract_tables_core(doc, page_index, page_bbox, mediabox, initial_doctop=0.0, table_settings=None, "
    "laparams=None, force_crop=False)\n--\n\n"
    "Extract the tables of one page of a document.");
PyMethodDef extract_tables_from_page_objects_def = method<extract_tables_from_page_objects>(
    "_extract_tables_from_page_objects",
    "_extract_tables_from_page_objects(objects, page_bbox, mediabox, initial_doctop=0.0, table_settings=None, "
    "force_crop=False)\n--\n\n"
    "Extract tables from page objects.");

}  // namespace vantrel::py
