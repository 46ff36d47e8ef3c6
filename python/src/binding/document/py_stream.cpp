/*
 * Exposes a core PDF stream to Python as PDFStream. from_core converts an already parsed stream's
 * dictionary using the caller's conversion rules. The Python constructor instead builds a core
 * stream from a dict plus bytes or str. get_data decodes through the owning PyPDFDocument and
 * shares that document's decoded-bytes cache, keyed by the stream. With no document it returns the
 * raw bytes undecoded.
 */
#include "binding/document/py_stream.h"

#include <string>
#include <utility>
#include <vector>

#include "binding/convert/objects.h"
#include "document/document.h"
#include "binding/document/py_document.h"
#include "binding/py/binding.h"

namespace vantrel::py {

Ref PyPDFStream::from_core(const model::PDFStream& stream, const document::PDFDocument& doc, Visited& visited,
                           bool name_as_psliteral, bool resolve_refs, PyObject* py_doc) {
  Ref attrs = pdf_dict_to_py(stream.attrs, doc, visited, name_as_psliteral, resolve_refs, py_doc);
  return make<PyPDFStream>(PyPDFStream{stream, std::move(attrs), Ref::borrow(py_doc)});
}

namespace {

Ref PDFStream_new(PyTypeObject* type, Args args) {
  // attrs and rawdata are required; doc is optional.
  Bound a = args.bind("PDFStream", {"attrs", "rawdata", "doc"}, 2);
  PyObject* attrs = a.convert(0, [](PyObject* o) {
    if (!PyDict_Check(o)) raise_wrong_type("dict", o);
    return o;
  });
  model::Dict dict;
  Py_ssize_t pos = 0;
  PyObject *k, *v;
  while (PyDict_Next(attrs, &pos, &k, &v)) {
    Ref key = Ref::borrow(k), value = Ref::borrow(v);  // conversion may run Python code
    std::string text = From<std::string>::convert(key.get());
    // The Python dict is copied into the core stream's dictionary. Keys that do not convert to a
    // string raise from From<std::string>.
    dict.insert_or_assign(std::move(text), py_to_pdf_object(value.get()));
  }
  PyObject* raw = a.raw(1);
  std::string bytes;
  // Bytes are copied verbatim, a str is converted by From<std::string>, and any other type raises
  // TypeError.
  if (PyBytes_Check(raw)) {
    bytes.assign(PyBytes_AS_STRING(raw), static_cast<std::size_t>(PyBytes_GET_SIZE(raw)));
  } else if (PyUnicode_Check(raw)) {
    bytes = From<std::string>::convert(raw);
  } else {
    raise(PyExc_TypeError, "rawdata must be bytes or str");
  }
  // doc=None is treated like an omitted doc. The stream then keeps no document, and get_data
  // returns the raw bytes.
  PyObject* doc = a.has(2) && a.raw(2) != Py_None ? a.raw(2) : nullptr;
  return make_as<PyPDFStream>(
      type, PyPDFStream{model::PDFStream(std::move(dict), std::move(bytes)), Ref::borrow(attrs), Ref::borrow(doc)});
}

// After clear has dropped attrs, each read returns a new empty dict.
Ref attrs_of(PyPDFStream& self) { return self.attrs ? self.attrs : own(PyDict_New()); }
Ref rawdata_of(PyPDFStream& self) { return new_bytes(self.stream.get_rawdata()); }
// decipher is always None.
Ref decipher_of(PyPDFStream&) { return none(); }

Ref get_data(PyPDFStream& self) {
  if (!self.doc) return new_bytes(self.stream.get_rawdata());
  auto* doc = cast<PyPDFDocument>(self.doc.get());
  // A doc attribute that is not a PDFDocument makes get_data raise TypeError rather than fall back
  // to raw data.
  if (!doc) {
    PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to 'PDFDocument'", Py_TYPE(self.doc.get())->tp_name);
    throw Error{};
  }
  auto inner = doc->inner;
  const auto key = inner->stream_key(self.stream);
  {
    std::lock_guard lock(doc->decoded_mutex);
    // The cache is checked under the mutex and the decode runs outside it. Two concurrent misses
    // may both decode, and both results are inserted.
    if (Ref hit = doc->decoded_cache.get(key)) return hit;
  }
  // Decode errors are reported with the prefix "decode failed: ".
  model::Bytes data = with_prefix("decode failed: ", [&] { return inner->decode_stream(self.stream); });
  Ref out = new_bytes(data);
  std::vector<Ref> dropped;
  {
    std::lock_guard lock(doc->decoded_mutex);
    // Entries pushed out by the insert are collected into `dropped` and released after the mutex
    // is unlocked.
    dropped = doc->decoded_cache.insert(key, out, data.size());
  }
  return out;  // `dropped` is released outside the lock
}

Ref repr(PyPDFStream& self) {
  return new_str("PDFStream(" + std::to_string(self.stream.get_rawdata().size()) + " bytes)");
}

}  // namespace

ClassSpec PyPDFStream::class_spec() {
  static PyMethodDef methods[] = {
      method<rawdata_of>("get_rawdata", "get_rawdata($self)\n--\n\n"),
      method<get_data>("get_data", "get_data($self)\n--\n\n"),
      {}};
  static PyGetSetDef getset[] = {property<attrs_of>("attrs"), property<rawdata_of>("rawdata"),
                                 property<decipher_of>("decipher"), {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<repr>()}, {0, nullptr}};
  return {.name = "_vantrel.PDFStream",
          .doc = "PDFStream(attrs, rawdata, doc=None)\n--\n\nPDF Stream - dictionary attributes + binary data.",
          .constructor = constructor<PDFStream_new>,
          .methods = methods,
          .getset = getset,
          .slots = slots};
}

}  // namespace vantrel::py
