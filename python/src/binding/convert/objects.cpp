/*
 * Converts PDF values between the core object model and Python in both directions. Core to Python
 * walks a value recursively: pdf_object_to_py_internal follows references through the document,
 * and one Visited set is shared for the whole walk. pdf_object_to_py_simple and pstoken_to_py
 * convert without a document and use the interned name tables. Python to core tries the Python
 * types in a fixed order: None, stream, bool, integer, float, bytes, name, dict, then sequence.
 * Every container branch in each direction holds a RecursionGuard, so nesting depth is bounded
 * both ways.
 */
#include "binding/convert/objects.h"

#include <string>

#include "binding/convert/names.h"
#include "document/document.h"
#include "binding/document/py_stream.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

// Suffix given to each RecursionGuard in this file for its error text.
constexpr const char* kWhere = " while converting a PDF object";

// With no generation, the class is called with only (doc, objid), so the class's own default
// generation applies; a null doc is passed as None.
Ref new_pdfobjref(PyObject* doc, std::uint32_t objid, const std::uint32_t* genno) {
  PyObject* cls = imported(Import::kPDFObjRef);
  Ref id = new_uint(objid);
  if (genno) {
    Ref gen = new_uint(*genno);
    return own(PyObject_CallFunctionObjArgs(cls, doc ? doc : Py_None, id.get(), gen.get(), nullptr));
  }
  return own(PyObject_CallFunctionObjArgs(cls, doc ? doc : Py_None, id.get(), nullptr));
}

// Dict keys always become Python str here, even when names become literals.
void set_item(PyObject* dict, const std::string& key, const Ref& value) {
  Ref k = new_str(key);
  check(PyDict_SetItem(dict, k.get(), value.get()));
}

}  // namespace

Ref pdf_dict_to_py(const model::Dict& dict, const document::PDFDocument& doc, Visited& visited,
                   bool name_as_psliteral, bool resolve_refs, PyObject* py_doc) {
  Ref out = own(PyDict_New());
  for (const auto& [key, value] : dict)
    set_item(out.get(), key,
             pdf_object_to_py_internal(value, doc, visited, name_as_psliteral, resolve_refs, py_doc));
  return out;
}

Ref pdf_object_to_py_internal(const model::PDFObject& obj, const document::PDFDocument& doc, Visited& visited,
                              bool name_as_psliteral, bool resolve_refs, PyObject* py_doc) {
  using model::ObjKind;
  switch (obj.kind()) {
    case ObjKind::Null: return none();
    case ObjKind::Bool: return new_bool(obj.as_bool());
    case ObjKind::Int: return new_int(obj.as_int());
    case ObjKind::Real: return new_float(obj.as_num());
    case ObjKind::Name:
      // The literal path calls the imported PSLiteral class for a fresh object each time, unlike
      // the interned literals of pdf_object_to_py_simple.
      return name_as_psliteral ? name_to_psliteral(obj.as_name()) : new_str(obj.as_name());
    case ObjKind::String: return new_bytes(obj.as_string());
    case ObjKind::Array: {
      RecursionGuard guard(kWhere);
      const model::Array& items = obj.as_array();
      // PyList_SET_ITEM takes over each item reference. If a conversion throws part-way, the list
      // is dropped with its unfilled slots still NULL, which list deallocation tolerates.
      Ref out = own(PyList_New(static_cast<Py_ssize_t>(items.size())));
      for (std::size_t i = 0; i < items.size(); ++i) {
        Ref item = pdf_object_to_py_internal(items[i], doc, visited, name_as_psliteral, resolve_refs, py_doc);
        PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), item.release());
      }
      return out;
    }
    case ObjKind::Dict: {
      RecursionGuard guard(kWhere);
      return pdf_dict_to_py(obj.as_dict(), doc, visited, name_as_psliteral, resolve_refs, py_doc);
    }
    case ObjKind::Stream: {
      RecursionGuard guard(kWhere);
      return PyPDFStream::from_core(obj.as_stream(), doc, visited, name_as_psliteral, resolve_refs, py_doc);
    }
    case ObjKind::Ref: {
      const model::PDFObjRef& ref = obj.as_ref();
      // Unresolved references carry no generation, so the Python object gets the class default.
      if (!resolve_refs) return new_pdfobjref(py_doc, ref.objid, nullptr);
      // This set spans the whole conversion, so a (objid, genno) pair becomes None on its second
      // meeting. That happens even when the object is only shared by two places and does not form
      // a cycle.
      if (!visited.insert(ref.objid, ref.genno)) return none();
      document::SharedObject target;
      try {
        // The lookup uses objid alone; a PdfError, such as a missing or broken object, becomes
        // None instead of failing the whole conversion.
        target = doc.getobj_shared(ref.objid);
      } catch (const PdfError&) {
        return none();
      }
      RecursionGuard guard(kWhere);
      // resolve_refs is still true on this path, so references inside the target are followed too,
      // under the same Visited set.
      return pdf_object_to_py_internal(*target, doc, visited, name_as_psliteral, true, py_doc);
    }
  }
  // Reached only for a kind the switch does not list.
  return none();
}

Ref pdf_object_to_py_simple(const model::PDFObject& obj) {
  using model::ObjKind;
  switch (obj.kind()) {
    case ObjKind::Null:
    case ObjKind::Stream: return none();
    case ObjKind::Bool: return new_bool(obj.as_bool());
    case ObjKind::Int: return new_int(obj.as_int());
    case ObjKind::Real: return new_float(obj.as_num());
    // Names here come from the interned table, so equal names give the identical object.
    case ObjKind::Name: return intern_psliteral(obj.as_name());
    case ObjKind::String: return new_bytes(obj.as_string());
    case ObjKind::Array: {
      RecursionGuard guard(kWhere);
      const model::Array& items = obj.as_array();
      Ref out = own(PyList_New(static_cast<Py_ssize_t>(items.size())));
      for (std::size_t i = 0; i < items.size(); ++i)
        PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), pdf_object_to_py_simple(items[i]).release());
      return out;
    }
    case ObjKind::Dict: {
      RecursionGuard guard(kWhere);
      Ref out = own(PyDict_New());
      for (const auto& [key, value] : obj.as_dict()) {
        Ref k = intern_psliteral(key);
        Ref v = pdf_object_to_py_simple(value);
        check(PyDict_SetItem(out.get(), k.get(), v.get()));
      }
      return out;
    }
    case ObjKind::Ref: {
      const model::PDFObjRef& ref = obj.as_ref();
      // Unlike the resolving path, this passes the generation, and the document is None.
      return new_pdfobjref(nullptr, ref.objid, &ref.genno);
    }
  }
  return none();
}

Ref pstoken_to_py(const parser::PSToken& token) {
  using parser::TokenKind;
  switch (token.kind()) {
    case TokenKind::Int: return new_int(*token.if_int());
    case TokenKind::Real: return new_float(*token.if_real());
    case TokenKind::Bool: return new_bool(*token.if_bool());
    case TokenKind::Literal: return intern_psliteral(*token.if_literal());
    // Keywords are interned by their byte form.
    case TokenKind::Keyword: return intern_pskeyword(token.if_keyword()->as_bytes());
    case TokenKind::String: return new_bytes(*token.if_string());
    case TokenKind::Array: {
      RecursionGuard guard(kWhere);
      const auto& items = *token.if_array();
      Ref out = own(PyList_New(static_cast<Py_ssize_t>(items.size())));
      for (std::size_t i = 0; i < items.size(); ++i)
        PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), pstoken_to_py(items[i]).release());
      return out;
    }
    case TokenKind::Dict: {
      RecursionGuard guard(kWhere);
      Ref out = own(PyDict_New());
      // Token dict keys become str, while values are converted recursively.
      for (const auto& [key, value] : *token.if_dict()) set_item(out.get(), key, pstoken_to_py(value));
      return out;
    }
  }
  return none();
}

namespace {

}  // namespace

// Only these three exception types mean "does not convert" to the callers; any other pending
// exception is rethrown by throw_error.
void clear_conversion_error() {
  if (PyErr_ExceptionMatches(PyExc_TypeError) || PyErr_ExceptionMatches(PyExc_OverflowError) ||
      PyErr_ExceptionMatches(PyExc_ValueError)) {
    PyErr_Clear();
    return;
  }
  throw_error();
}

bool is_py_sequence(PyObject* obj) {
  if (PyList_Check(obj) || PyTuple_Check(obj)) return true;
  // isinstance against the ABC can run Python code and fail; check turns -1 into a thrown Error
  // before the result is tested.
  int r = PyObject_IsInstance(obj, imported(Import::kAbcSequence));
  check(r);
  return r == 1;
}

model::PDFObject py_to_pdf_object(PyObject* obj) {
  if (obj == Py_None) return model::PDFObject();
  if (auto* stream = cast<PyPDFStream>(obj)) return model::PDFObject(model::PDFStream(stream->stream));
  // Tested before the integer branch because bool is an int subclass; without this order, True
  // would become the integer 1.
  if (PyBool_Check(obj)) return model::PDFObject(obj == Py_True);
  if (PyLong_Check(obj) || PyIndex_Check(obj)) {
    PyObject* index = PyNumber_Index(obj);
    if (index) {
      Ref held = Ref::steal(index);
      int overflow = 0;
      // An integer outside long long range sets overflow instead of raising. It then falls through
      // to the float branch, so 2**70 becomes the real 1.1805916207174113e21.
      long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
      if (v == -1 && PyErr_Occurred()) throw_error();
      if (overflow == 0) return model::PDFObject(static_cast<std::int64_t>(v));
    } else {
      // A failed __index__ of a conversion type is cleared and the float attempt follows; other
      // exceptions propagate.
      clear_conversion_error();
    }
  }
  // Also accepts any type defining __float__. An integer too large even for a double fails here
  // with OverflowError, which is cleared, and the value finally reaches the TypeError below.
  if (PyFloat_Check(obj) || PyLong_Check(obj) || PyIndex_Check(obj) ||
      (Py_TYPE(obj)->tp_as_number && Py_TYPE(obj)->tp_as_number->nb_float)) {
    double v = PyFloat_AsDouble(obj);
    if (v == -1.0 && PyErr_Occurred()) {
      clear_conversion_error();
    } else {
      return model::PDFObject(v);
    }
  }
  // Only exact bytes and its subclasses become PDF strings. A bytearray passes the name, dict and
  // sequence tests in order and ends as an array of ints, so bytearray(b"ab") gives [97, 98].
  if (PyBytes_Check(obj))
    return model::PDFObject::string(
        std::string(PyBytes_AS_STRING(obj), static_cast<std::size_t>(PyBytes_GET_SIZE(obj))));
  // Any non-str object with a usable name attribute becomes a PDF name. This is tested before dict
  // and sequence, so a list subclass with a name attribute converts as a name.
  if (!PyUnicode_Check(obj)) {
    if (auto name = psliteral_name(obj)) return model::PDFObject::name(std::move(*name));
  } else {
    return model::PDFObject::name(From<std::string>::convert(obj));
  }
  if (PyDict_Check(obj)) {
    RecursionGuard guard(kWhere);
    model::Dict out;
    Py_ssize_t pos = 0;
    PyObject *k, *v;
    while (PyDict_Next(obj, &pos, &k, &v)) {
      // Converting a value can run Python code that changes the dict.
      Ref key = Ref::borrow(k), value = Ref::borrow(v);
      // A key that is not str makes the str conversion throw, which ends the whole conversion.
      std::string text = From<std::string>::convert(key.get());
      // If two keys are equal once converted, the later one overwrites the earlier.
      out.insert_or_assign(std::move(text), py_to_pdf_object(value.get()));
    }
    return model::PDFObject(std::move(out));
  }
  if (is_py_sequence(obj)) {
    RecursionGuard guard(kWhere);
    // The length is read once; if the sequence shrinks while its items are converted,
    // PySequence_GetItem raises and the error propagates.
    Py_ssize_t n = PySequence_Size(obj);
    if (n < 0) throw_error();
    model::Array out;
    out.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
      Ref item = own(PySequence_GetItem(obj, i));
      out.push_back(py_to_pdf_object(item.get()));
    }
    return model::PDFObject(std::move(out));
  }
  raise(PyExc_TypeError, "unsupported PDF object type");
}

model::PDFObject py_to_pdf_object_resolving_refs(PyObject* obj) {
  // Only a missing attribute falls back quietly; an exception raised by the attribute lookup
  // itself propagates.
  Ref resolve = Ref::steal(PyObject_GetAttrString(obj, "resolve"));
  if (!resolve) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_error();
    PyErr_Clear();
    return py_to_pdf_object(obj);
  }
  Ref resolved = Ref::steal(PyObject_CallNoArgs(resolve.get()));
  if (resolved) return py_to_pdf_object(resolved.get());
  // Any exception from resolve() is discarded, whatever its type, and the original object is
  // converted instead.
  PyErr_Clear();
  return py_to_pdf_object(obj);
}

}  // namespace vantrel::py
