// PDFPage for Python: one page's plain attributes, copied when the object is
// made, and its attribute dictionary, annotations and resources converted on
// first access and kept.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "document/document.h"
#include "document/page.h"
#include "binding/py/classes.h"
#include "binding/py/ref.h"

namespace vantrel::py {

// A lazily converted value. The mutex guards only the check and the store,
// never the conversion, which runs Python code.
struct LazySlot {
  mutable std::mutex mutex;
  Ref value;
};

struct PyPDFPage {
  std::uint32_t pageid = 0;
  std::optional<document::Box> mediabox, cropbox, bleedbox, trimbox, artbox;
  std::int64_t rotate = 0;
  std::optional<std::string> label;
  std::shared_ptr<const document::PDFPage> core;
  std::shared_ptr<const document::PDFDocument> doc;
  LazySlot annots_list;
  LazySlot attrs_dict;
  LazySlot resources_dict;
  Ref py_doc;  // the Python document the page came from, if any

  PyPDFPage(std::shared_ptr<const document::PDFPage> page, std::shared_ptr<const document::PDFDocument> d,
            Ref python_doc);

  static Ref from_core(std::shared_ptr<const document::PDFPage> page,
                       std::shared_ptr<const document::PDFDocument> doc, PyObject* py_doc);

  int traverse(visitproc visit_fn, void* arg) const;
  void clear();
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
