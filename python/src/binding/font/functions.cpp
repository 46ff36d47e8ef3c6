/*
 * Module functions that turn the core's font tables into new Python objects on every call:
 * glyph-name lookup, the full glyph-name table, the Latin encoding rows, the standard fonts'
 * metrics and the parsing of a width array. Since each call builds fresh lists and dicts, a caller
 * may change a result without affecting later calls.
 */
#include "binding/font/functions.h"

#include <span>
#include <string>
#include <vector>

#include "binding/convert/objects.h"
#include "font/cid_widths.h"
#include "font/glyph_names.h"
#include "font/latin_encoding.h"
#include "font/standard_metrics.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

Ref new_char(char32_t c) { return own(PyUnicode_FromOrdinal(static_cast<int>(c))); }

Ref name2unicode(PyObject*, Args args) {
  Bound a = args.bind("name2unicode", {"name"}, 1);
  const std::string name = a.get<std::string>(0);
  std::string text;
  try {
    // Any PdfError from the lookup becomes a KeyError that quotes the name.
    text = font::name2unicode(name);
  } catch (const PdfError&) {
    raise(PyExc_KeyError, "Could not convert unicode name \"" + name + "\" to character");
  }
  return new_str(text);
}

Ref glyphname2unicode(PyObject*) {
  Ref out = own(PyDict_New());
  for (const auto& [name, c] : font::glyphname2unicode()) {
    Ref value = new_char(c);
    Ref key = new_str(name);
    check(PyDict_SetItem(out.get(), key.get(), value.get()));
  }
  return out;
}

// A negative code stands for no code in that encoding: -1 gives None, 65 gives 65.
Ref optional_code(std::int16_t code) { return code < 0 ? none() : new_int(code); }

Ref latin_encoding(PyObject*) {
  Ref out = own(PyList_New(static_cast<Py_ssize_t>(font::LATIN_ENCODING.size())));
  for (std::size_t i = 0; i < font::LATIN_ENCODING.size(); ++i) {
    const font::LatinRow& row = font::LATIN_ENCODING[i];
    Ref name = new_str(row.name);
    Ref std_code = optional_code(row.std_code), mac = optional_code(row.mac_code),
        win = optional_code(row.win_code), pdf = optional_code(row.pdf_code);
    // Each row becomes (name, std, mac, win, pdf); PyTuple_Pack takes its own references, and
    // own() checks for a null result.
    PyObject* t = PyTuple_Pack(5, name.get(), std_code.get(), mac.get(), win.get(), pdf.get());
    PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), own(t).release());
  }
  return out;
}

Ref font_metrics(PyObject*) {
  Ref out = own(PyDict_New());
  // Maps each font name to (descriptor, widths): the descriptor holds FontName, Ascent and
  // Descent, the widths dict is keyed by one-character str.
  for (const auto& [name, metrics] : font::FONT_METRICS()) {
    Ref font_name = new_str(name);
    Ref descriptor = own(PyDict_New());
    Ref ascent = new_float(metrics.ascent), descent = new_float(metrics.descent);
    check(PyDict_SetItemString(descriptor.get(), "FontName", font_name.get()));
    check(PyDict_SetItemString(descriptor.get(), "Ascent", ascent.get()));
    check(PyDict_SetItemString(descriptor.get(), "Descent", descent.get()));
    Ref widths = own(PyDict_New());
    for (const auto& [c, w] : metrics.widths) {
      Ref key = new_char(c), value = new_uint(w);
      check(PyDict_SetItem(widths.get(), key.get(), value.get()));
    }
    Ref entry = own(PyTuple_Pack(2, descriptor.get(), widths.get()));
    check(PyDict_SetItem(out.get(), font_name.get(), entry.get()));
  }
  return out;
}

Ref get_widths(PyObject*, Args args) {
  Bound a = args.bind("get_widths", {"seq"}, 1);
  PyObject* seq = a.raw(0);
  if (!is_py_sequence(seq)) raise(PyExc_TypeError, "get_widths expects a sequence");
  const Py_ssize_t n = PySequence_Size(seq);
  if (n < 0) throw_error();
  std::vector<model::PDFObject> items;
  items.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    Ref item = own(PySequence_GetItem(seq, i));
    // Indirect references in the items are resolved while converting, so the core sees only direct
    // objects.
    items.push_back(py_to_pdf_object_resolving_refs(item.get()));
  }
  // The core caps what one range and the whole array may fill.
  const font::WidthMap widths = font::get_widths(std::span<const model::PDFObject>(items));
  Ref out = own(PyDict_New());
  // Each CID the core filled becomes an int key with a float width.
  widths.for_each([&](std::uint32_t cid, double w) {
    Ref key = new_uint(cid), value = new_float(w);
    check(PyDict_SetItem(out.get(), key.get(), value.get()));
  });
  return out;
}

}  // namespace

PyMethodDef name2unicode_def = method<name2unicode>("name2unicode", "name2unicode(name)\n--\n\n");
PyMethodDef glyphname2unicode_def = method<glyphname2unicode>("glyphname2unicode", "glyphname2unicode()\n--\n\n");
PyMethodDef latin_encoding_def = method<latin_encoding>("latin_encoding", "latin_encoding()\n--\n\n");
PyMethodDef font_metrics_def = method<font_metrics>("font_metrics", "font_metrics()\n--\n\n");
PyMethodDef get_widths_def = method<get_widths>("get_widths", "get_widths(seq)\n--\n\n");

}  // namespace vantrel::py
