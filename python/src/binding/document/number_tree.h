// NumberTree: walks a PDF number tree given as Python objects (dicts from
// the conversions, pdfminer references inside) and yields its pairs.
#pragma once

#include "binding/py/classes.h"
#include "binding/py/ref.h"

namespace vantrel::py {

struct PyNumberTree {
  Ref obj;  // the root

  int traverse(visitproc visit_fn, void* arg) const { return visit(obj, visit_fn, arg); }
  void clear() { obj.reset(); }
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
