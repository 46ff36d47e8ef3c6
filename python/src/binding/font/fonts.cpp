/*
 * Builds the font classes and the encoding lookup from Python values: dicts and sequences are read
 * into the core's width table, font dictionary and Differences entries, and the core's answers are
 * turned back into Python objects. PDFFont reads a widths dict whose keys may be ints or decimal
 * strings and skips entries it cannot read instead of raising. PDFCIDFont converts its spec dict
 * to PDF objects and builds the core font once; its `cmap` property and `get_cmap_from_spec` both
 * copy that font's map into a new Python object on each call.
 */
#include "binding/font/fonts.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "binding/convert/names.h"
#include "binding/convert/objects.h"
#include "binding/font/cmaps.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

// The largest CID, 2^32 - 1 = 4294967295.
constexpr std::uint64_t kMaxCid = std::numeric_limits<std::uint32_t>::max();

// The (key, value) pairs of a dict, held: reading them may run Python code
// that changes the dict.
Ref dict_items(PyObject* dict) { return own(PyDict_Items(dict)); }

// An optional "+" then decimal digits only, at most 2^32 - 1.
std::optional<std::uint32_t> decimal_cid(std::string_view s) {
  // "+42" gives 42; "", "+", "-1", "4x" and "4294967296" give nothing. Checking the bound after
  // each digit keeps `v` far from 64-bit overflow.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > kMaxCid) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// An int in 0..max, or nothing (the conversion error cleared).
std::optional<std::uint64_t> small_int(PyObject* o, std::uint64_t max) {
  // A str is never taken as an int here; callers that accept strings parse them on their own.
  if (PyUnicode_Check(o)) return std::nullopt;
  // Accepts ints and objects with __index__ (bools as well); floats fail and are cleared below.
  PyObject* index = PyNumber_Index(o);
  if (!index) {
    clear_conversion_error();
    return std::nullopt;
  }
  Ref held = Ref::steal(index);
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
  if (v == -1 && PyErr_Occurred()) throw_error();
  // Overflow beyond long long, negatives and values above `max` all give nothing: 256 with max 255
  // is rejected.
  if (overflow != 0 || v < 0 || static_cast<std::uint64_t>(v) > max) return std::nullopt;
  return static_cast<std::uint64_t>(v);
}

// Both "65" and 65 give CID 65; any other key gives nothing.
std::optional<std::uint32_t> width_cid(PyObject* key) {
  if (PyUnicode_Check(key)) {
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(key, &size);
    if (!text) {
      clear_conversion_error();  // a lone surrogate: not a number either
      return std::nullopt;
    }
    return decimal_cid(std::string_view(text, static_cast<std::size_t>(size)));
  }
  if (auto v = small_int(key, kMaxCid)) return static_cast<std::uint32_t>(*v);
  return std::nullopt;
}

// ---- PDFFont ----

Ref PDFFont_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("PDFFont", {"descriptor", "widths", "default_width"}, 2);
  PyObject* widths = a.raw(1);
  if (!PyDict_Check(widths)) raise(PyExc_TypeError, "widths must be a dict");
  const double default_width = a.get<double>(2, 0.0);

  font::FontWidthMap table;
  // Reading the items first keeps the loop valid even if converting a key or value runs code that
  // changes the dict.
  Ref items = dict_items(widths);
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.get()); ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    std::optional<std::uint32_t> cid = width_cid(PyTuple_GET_ITEM(pair, 0));
    // Keys that are not a CID are skipped without an error.
    if (!cid) continue;
    PyObject* value = PyTuple_GET_ITEM(pair, 1);
    // None is stored as an empty entry for its CID rather than as a width.
    if (value == Py_None) {
      table.insert_or_assign(*cid, std::nullopt);
      continue;
    }
    double w = PyFloat_AsDouble(value);
    // Values that cannot become a float are skipped; -1.0 alone is a real width, so the error
    // check tells the cases apart.
    if (w == -1.0 && PyErr_Occurred()) {
      clear_conversion_error();
      continue;
    }
    // Keys "65" and 65 land on the same CID; the one later in dict order wins.
    table.insert_or_assign(*cid, w);
  }
  // The descriptor is accepted for the callers' sake and not used.
  return make_as<PyPDFFont>(type, PyPDFFont{font::MockPdfFont(model::Dict(), std::move(table), default_width)});
}

template <class Font>
Ref font_to_unichr(Font& self, Args args) {
  Bound a = args.bind("to_unichr", {"cid"}, 1);
  // A CID without text returns None.
  std::optional<std::string> text = self.inner.to_unichr(a.get<std::uint32_t>(0));
  return text ? new_str(*text) : none();
}

template <class Font>
Ref font_char_width(Font& self, Args args) {
  Bound a = args.bind("char_width", {"cid"}, 1);
  return new_float(self.inner.char_width(a.get<std::uint32_t>(0)));
}

// ---- PDFCIDFont ----

Ref PDFCIDFont_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("PDFCIDFont", {"rsrcmgr", "spec", "strict"}, 2);
  // `strict` is read only so that it is accepted.
  a.get<bool>(2, false);  // accepted, no effect
  PyObject* font_dict = a.raw(1);
  if (!PyDict_Check(font_dict)) raise(PyExc_TypeError, "spec must be a dict");
  model::Dict dict;
  Ref items = dict_items(font_dict);
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.get()); ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    // Each key is converted to a string and each value to a PDF object; a key that does not
    // convert ends the constructor with its error.
    std::string key = From<std::string>::convert(PyTuple_GET_ITEM(pair, 0));
    dict.insert_or_assign(std::move(key), py_to_pdf_object(PyTuple_GET_ITEM(pair, 1)));
  }
  return make_as<PyPDFCIDFont>(type, PyPDFCIDFont{font::PDFCIDFont::create(dict, std::nullopt)});
}

// Each read builds a new object, so caches on one returned map are not shared with the next read.
Ref PDFCIDFont_cmap(PyPDFCIDFont& self) { return dyn_cmap_to_py(self.inner.cmap); }

Ref PDFCIDFont_get_cmap_from_spec(PyPDFCIDFont& self, Args args) {
  Bound a = args.bind("get_cmap_from_spec", {"spec", "strict"}, 1);
  a.get<bool>(1, false);  // accepted, no effect; the dictionary argument is not read
  return dyn_cmap_to_py(self.inner.cmap);
}

// ---- EncodingDB ----

std::vector<font::DiffEntry> differences_from_py(PyObject* diff) {
  std::vector<font::DiffEntry> out;
  // A missing argument, None or a non-sequence gives an empty list.
  if (!diff || diff == Py_None || !is_py_sequence(diff)) return out;
  const Py_ssize_t n = PySequence_Size(diff);
  if (n < 0) throw_error();
  for (Py_ssize_t i = 0; i < n; ++i) {
    Ref item = own(PySequence_GetItem(diff, i));
    // Ints 0..255 become code entries; other non-str items that psliteral_name reads as a literal
    // name become name entries, and the rest, str items included, are dropped.
    if (auto code = small_int(item.get(), 255)) {
      out.push_back(font::DiffEntry::code(static_cast<std::uint8_t>(*code)));
    } else if (!PyUnicode_Check(item.get())) {
      if (auto name = psliteral_name(item.get())) out.push_back(font::DiffEntry::name(std::move(*name)));
    }
  }
  return out;
}

Ref EncodingDB_get_encoding(PyTypeObject*, Args args) {
  Bound a = args.bind("EncodingDB.get_encoding", {"name", "diff"}, 1);
  const std::string name = a.get<std::string>(0);
  const std::vector<font::DiffEntry> diffs = differences_from_py(a.raw(1));
  // An empty Differences list is passed as null, the same as passing none.
  const font::EncodingMap map = font::EncodingDB::get_encoding(name, diffs.empty() ? nullptr : &diffs);
  Ref out = own(PyDict_New());
  for (const auto& [code, text] : map) {
    Ref key = new_int(code), value = new_str(text);
    check(PyDict_SetItem(out.get(), key.get(), value.get()));
  }
  return out;
}

}  // namespace

ClassSpec PyPDFFont::class_spec() {
  static PyMethodDef methods[] = {
      method<font_to_unichr<PyPDFFont>>("to_unichr", "to_unichr($self, cid)\n--\n\n"),
      method<font_char_width<PyPDFFont>>("char_width", "char_width($self, cid)\n--\n\n"),
      {}};
  // Only PDFFont here sets `subclassable`, so it is the class Python code can derive from.
  return {.name = "_vantrel.PDFFont",
          .doc = "PDFFont(descriptor, widths, default_width=0.0)\n--\n\n",
          .constructor = constructor<PDFFont_new>,
          .methods = methods,
          .subclassable = true};
}

ClassSpec PyPDFCIDFont::class_spec() {
  static PyMethodDef methods[] = {
      method<PDFCIDFont_get_cmap_from_spec>("get_cmap_from_spec",
                                            "get_cmap_from_spec($self, spec, strict=False)\n--\n\n"),
      method<font_to_unichr<PyPDFCIDFont>>("to_unichr", "to_unichr($self, cid)\n--\n\n"),
      method<font_char_width<PyPDFCIDFont>>("char_width", "char_width($self, cid)\n--\n\n"),
      {}};
  static PyGetSetDef getset[] = {property<PDFCIDFont_cmap>("cmap"), {}};
  return {.name = "_vantrel.PDFCIDFont",
          .doc = "PDFCIDFont(rsrcmgr, spec, strict=False)\n--\n\n",
          .constructor = constructor<PDFCIDFont_new>,
          .methods = methods,
          .getset = getset};
}

ClassSpec PyEncodingDB::class_spec() {
  static PyMethodDef methods[] = {
      method<EncodingDB_get_encoding>("get_encoding", "get_encoding($cls, name, diff=None)\n--\n\n", METH_CLASS),
      {}};
  return {.name = "_vantrel.EncodingDB", .methods = methods};
}

}  // namespace vantrel::py
