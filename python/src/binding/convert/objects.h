// PDF values between the core object model and Python, both ways.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "model/hash.h"
#include "model/objects.h"
#include "parser/ps_token.h"
#include "binding/py/capi.h"
#include "binding/py/ref.h"

namespace vantrel::document {
class PDFDocument;
}

namespace vantrel::py {

// (objid, genno) pairs met while resolving references in one conversion.
class Visited {
 public:
  // False when the pair was there already.
  bool insert(std::uint32_t objid, std::uint32_t genno) {
    return set_.insert((std::uint64_t{objid} << 32) | genno).second;
  }

 private:
  std::unordered_set<std::uint64_t, model::SeededIntHash> set_;
};

// Core value to Python. Names become pdfminer literals with
// `name_as_psliteral`, str otherwise; references are resolved through `doc`
// with `resolve_refs` (a pair met before and a failed lookup give None), or
// become pdfminer references carrying `py_doc` (None when null). Streams
// become PDFStream objects holding `py_doc`.
Ref pdf_object_to_py_internal(const model::PDFObject& obj, const document::PDFDocument& doc, Visited& visited,
                              bool name_as_psliteral, bool resolve_refs, PyObject* py_doc);
inline Ref pdf_object_to_py(const model::PDFObject& obj, const document::PDFDocument& doc, Visited& visited) {
  return pdf_object_to_py_internal(obj, doc, visited, false, true, nullptr);
}
// A map's entries into a new dict (str keys) with the same rules.
Ref pdf_dict_to_py(const model::Dict& dict, const document::PDFDocument& doc, Visited& visited,
                   bool name_as_psliteral, bool resolve_refs, PyObject* py_doc);

// Parser objects (no document): names and dict keys become interned
// PSLiteral objects, streams None, references pdfminer references without a
// document.
Ref pdf_object_to_py_simple(const model::PDFObject& obj);

// Lexer tokens: literal names and keywords become interned objects.
Ref pstoken_to_py(const parser::PSToken& token);

// Clears a pending TypeError, OverflowError or ValueError (a value that
// does not convert); throws Error for any other pending exception.
void clear_conversion_error();

// A list, a tuple or any registered collections.abc.Sequence.
bool is_py_sequence(PyObject* obj);

// Python to core value. Raises TypeError "unsupported PDF object type" for
// what has no PDF form, RecursionError for containers that contain
// themselves.
model::PDFObject py_to_pdf_object(PyObject* obj);
// The same after calling obj.resolve() when it has one (a failing call is
// ignored and obj converted as it is).
model::PDFObject py_to_pdf_object_resolving_refs(PyObject* obj);

}  // namespace vantrel::py
