// extract_text, extract_pages and extract_pages_with_images, each from bytes
// and from a path, and repair_pdf.
//
// The GIL is held while arguments are converted, the document is opened and
// results are built; it is released only for the page work (and the
// repair), during which no Python object is touched.
#include "binding/extract/functions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/high_level.h"
#include "api/options.h"
#include "document/document.h"
#include "binding/document/inputs.h"
#include "document/page_box_repair.h"
#include "binding/extract/common.h"
#include "image/image_writer.h"
#include "binding/layout/to_python.h"
#include "binding/py/binding.h"
#include "binding/py/gil.h"

namespace vantrel::py {

namespace {

using DocPtr = std::shared_ptr<const document::PDFDocument>;

// Bytes form: options first, then the data, then the document.
DocPtr open_from_data(const Bound& a, CommonArgs& c, api::ExtractOptions& options) {
  // The bytes form checks the options, including laparams, before converting the input. A bad
  // laparams is therefore reported even when the data is also bad.
  options = options_of(c);
  PdfInput input = pdf_input_from_py(a.raw(0));
  return open_document(std::move(input), c.password, c.caching);
}

// Path form: the document first (the file's own failures come first), then the options.
DocPtr open_from_path(const Bound& a, CommonArgs& c, api::ExtractOptions& options) {
  const std::string path = a.get<std::string>(0);
  // The path form opens the file first, so a missing or unreadable file is reported before a bad
  // laparams.
  DocPtr doc = open_document_from_path(path, c.password, c.caching);
  options = options_of(c);
  return doc;
}

using Opener = DocPtr (*)(const Bound&, CommonArgs&, api::ExtractOptions&);

// The first parameter is named "path" for the path opener and "data" otherwise; only that first
// argument is required.
Ref text_of(const char* name, Args args, Opener open) {
  Bound a = args.bind(name, {open == open_from_path ? "path" : "data", "password", "page_numbers", "maxpages",
                             "caching", "laparams"},
                      1);
  CommonArgs common = bind_common(a, 1);
  api::ExtractOptions options;
  // The opener fills `options` through its reference parameter as well as returning the document.
  DocPtr doc = open(a, common, options);
  // Extraction runs with the GIL released, and any failure is raised with the "Failed to extract
  // text: " prefix.
  std::string text = with_prefix("Failed to extract text: ", [&] {
    return without_gil([&] { return api::high_level::extract_text_with_document(doc, options); });
  });
  doc.reset();  // a shared Python buffer is released here, with the GIL
  return new_str(text);
}

Ref pages_of(const char* name, Args args, Opener open) {
  Bound a = args.bind(name, {open == open_from_path ? "path" : "data", "password", "page_numbers", "maxpages",
                             "caching", "laparams"},
                      1);
  CommonArgs common = bind_common(a, 1);
  api::ExtractOptions options;
  DocPtr doc = open(a, common, options);
  std::vector<layout::LTPage> pages = with_prefix("Failed to extract pages: ", [&] {
    return without_gil([&] { return api::high_level::extract_pages_with_document(doc, options); });
  });
  // The document is dropped while the GIL is held, before the Python page objects are built.
  doc.reset();
  return pages_to_list(std::move(pages));
}

Ref pages_with_images_of(const char* name, Args args, Opener open) {
  Bound a = args.bind(name, {open == open_from_path ? "path" : "data", "output_dir", "password", "page_numbers",
                             "maxpages", "caching", "laparams"},
                      2);
  // output_dir is the second required argument, so the common arguments start at position 2.
  const std::string output_dir = a.get<std::string>(1);
  CommonArgs common = bind_common(a, 2);
  api::ExtractOptions options;
  DocPtr doc = open(a, common, options);
  // The extraction fills `failures` while the GIL is released; it is read only after the GIL is
  // held again.
  image::ExportFailures failures;
  std::vector<layout::LTPage> pages = with_prefix("Failed to extract pages: ", [&] {
    return without_gil([&] {
      return api::high_level::extract_pages_with_images_with_document(doc, options, output_dir, &failures);
    });
  });
  doc.reset();
  // The pages are returned all the same; images that could not be written
  // are not left without a trace.
  if (failures.count > 0 &&
      PyErr_WarnFormat(PyExc_RuntimeWarning, 1, "%zu image(s) could not be exported; the first: %s",
                       failures.count, failures.first.c_str()) < 0) {
    // When warnings are turned into errors, PyErr_WarnFormat fails. The call then raises instead
    // of returning the pages.
    throw Error{};
  }
  return pages_to_list(std::move(pages));
}

// The six public functions differ only in the name they report and the opener they pass.
Ref extract_text(PyObject*, Args args) { return text_of("extract_text", args, open_from_data); }
Ref extract_text_from_path(PyObject*, Args args) {
  return text_of("extract_text_from_path", args, open_from_path);
}
Ref extract_pages(PyObject*, Args args) { return pages_of("extract_pages", args, open_from_data); }
Ref extract_pages_from_path(PyObject*, Args args) {
  return pages_of("extract_pages_from_path", args, open_from_path);
}
Ref extract_pages_with_images(PyObject*, Args args) {
  return pages_with_images_of("extract_pages_with_images", args, open_from_data);
}
Ref extract_pages_with_images_from_path(PyObject*, Args args) {
  return pages_with_images_of("extract_pages_with_images_from_path", args, open_from_path);
}

Ref repair_pdf(PyObject*, Args args) {
  Bound a = args.bind("repair_pdf", {"data"}, 1);
  // Its own errors stand alone, not as an argument's.
  std::string input = read_bytes_and_path(a.raw(0)).first;
  // The repair works on the C++ copy of the input with the GIL released, and errors get the
  // "repair failed: " prefix.
  std::string repaired =
      with_prefix("repair failed: ", [&] { return without_gil([&] { return document::page_box_repair::repair_bytes(input); }); });
  return own(PyBytes_FromStringAndSize(repaired.data(), static_cast<Py_ssize_t>(repaired.size())));
}

// Shared parameter text for every extraction docstring. The "name(sig)\n--\n\n" form is the
// CPython convention that provides the text signature.
#define VT_COMMON_PARAMS "password='', page_numbers=None, maxpages=0, caching=True, laparams=None"

}  // namespace

PyMethodDef extract_text_def = method<extract_text>(
    "extract_text", "extract_text(data, " VT_COMMON_PARAMS ")\n--\n\nExtract text from PDF bytes.");
PyMethodDef extract_text_from_path_def = method<extract_text_from_path>(
    "extract_text_from_path", "extract_text_from_path(path, " VT_COMMON_PARAMS
                              ")\n--\n\nExtract text from a PDF file path using memory-mapped I/O.");
PyMethodDef extract_pages_def = method<extract_pages>(
    "extract_pages", "extract_pages(data, " VT_COMMON_PARAMS ")\n--\n\nExtract pages (layout) from PDF bytes.");
PyMethodDef extract_pages_from_path_def = method<extract_pages_from_path>(
    "extract_pages_from_path", "extract_pages_from_path(path, " VT_COMMON_PARAMS
                               ")\n--\n\nExtract pages (layout) from a PDF file path using memory-mapped I/O.");
PyMethodDef extract_pages_with_images_def = method<extract_pages_with_images>(
    "extract_pages_with_images", "extract_pages_with_images(data, output_dir, " VT_COMMON_PARAMS
                                 ")\n--\n\nExtract pages (layout) from PDF bytes while exporting images.");
PyMethodDef extract_pages_with_images_from_path_def = method<extract_pages_with_images_from_path>(
    "extract_pages_with_images_from_path",
    "extract_pages_with_images_from_path(path, output_dir, " VT_COMMON_PARAMS
    ")\n--\n\nExtract pages (layout) from a PDF file path while exporting images.");
PyMethodDef repair_pdf_def =
    method<repair_pdf>("repair_pdf", "repair_pdf(data)\n--\n\nRepair a PDF and return the repaired bytes.");

}  // namespace vantrel::py
