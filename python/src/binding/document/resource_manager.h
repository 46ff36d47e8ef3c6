// PDFResourceManager for Python: the core font numbering.
#pragma once

#include "interp/resource_manager.h"
#include "binding/py/borrow.h"
#include "binding/py/classes.h"

namespace vantrel::py {

struct PyPDFResourceManager {
  interp::PDFResourceManager inner;
  BorrowFlag borrow;
  explicit PyPDFResourceManager(bool caching) : inner(interp::PDFResourceManager::with_caching(caching)) {}
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
