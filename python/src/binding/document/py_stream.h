// PDFStream for Python: a core stream with its dictionary as a Python dict
// and the document that decodes it.
#pragma once

#include "binding/convert/objects.h"
#include "model/objects.h"
#include "binding/py/classes.h"
#include "binding/py/ref.h"

namespace vantrel::py {

struct PyPDFStream {
  model::PDFStream stream;
  Ref attrs;  // a dict
  Ref doc;    // empty when absent

  // Converts the stream's dictionary with the caller's rules; keeps a copy
  // of the stream (raw bytes shared) and `py_doc` when given.
  static Ref from_core(const model::PDFStream& stream, const document::PDFDocument& doc, Visited& visited,
                       bool name_as_psliteral, bool resolve_refs, PyObject* py_doc);

  int traverse(visitproc visit_fn, void* arg) const {
    if (int r = visit(attrs, visit_fn, arg)) return r;
    return visit(doc, visit_fn, arg);
  }
  void clear() {
    attrs.reset();
    doc.reset();
  }
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
