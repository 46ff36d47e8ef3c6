/*
 * Backs the Python PyTableStream iterator, whose __iter__ returns the object itself. __next__
 * lifts the core stream out under the mutex and waits for the next page without the GIL. It then
 * puts the stream back and turns the page into an (index, tables) tuple, or raises on a core
 * error. extract_tables_stream_from_document parses its arguments as the batch table function
 * does, adds page selection and caching, and wraps the started core stream.
 */
#include "binding/stream/table_stream.h"

#include <memory>
#include <utility>
#include <variant>

#include "binding/document/py_document.h"
#include "binding/extract/common.h"
#include "binding/params/py_laparams.h"
#include "binding/params/table_settings.h"
#include "binding/py/binding.h"
#include "binding/tables/functions.h"

namespace vantrel::py {

namespace {

Ref TableStream_iter(PyObject* self) { return Ref::borrow(self); }

Ref TableStream_next(PyTableStream& self) {
  ExclusiveUse use(self.borrow);
  std::optional<api::TableStream> taken;
  {
    std::lock_guard lock(self.mutex);
    // An absent stream raises ValueError here rather than waiting for whichever call holds it.
    if (!self.stream) raise(PyExc_ValueError, "table stream closed");
    taken = std::move(self.stream);
    self.stream.reset();
  }
  // The wait runs without the GIL and without the mutex, so other Python threads keep running
  // meanwhile.
  auto item = without_gil([&] { return taken->next(); });
  {
    std::lock_guard lock(self.mutex);
    // Restored before the result is inspected, so both the end of the stream and a page error
    // leave the stream in place for later calls.
    self.stream = std::move(taken);
  }
  // A null result with no error set ends iteration.
  if (!item) return Ref();  // StopIteration
  auto& [index, result] = *item;
  if (auto* err = std::get_if<PdfError>(&result)) raise_core_error("Failed to extract tables: ", *err);
  Ref tables = tables_to_py(std::get<api::PageTables>(result));
  Ref py_index = new_uint(index);
  return own(PyTuple_Pack(2, py_index.get(), tables.get()));
}

}  // namespace

ClassSpec PyTableStream::class_spec() {
  static PyType_Slot slots[] = {{Py_tp_iter, unary_slot<TableStream_iter>()},
                                {Py_tp_iternext, unary_slot<TableStream_next>()},
                                {0, nullptr}};
  return {.name = "_vantrel.PyTableStream", .doc = nullptr, .slots = slots};
}

namespace {

Ref extract_tables_stream_from_document(PyObject*, Args args) {
  Bound a = args.bind("extract_tables_stream_from_document",
                      {"doc", "geometries", "table_settings", "laparams", "page_numbers", "maxpages", "caching"}, 2);
  PyPDFDocument& doc = a.convert(0, document_argument);
  api::ExtractOptions options;
  if (a.has(3)) options.laparams = checked_laparams(a.convert(3, laparams_argument));
  options.page_numbers = a.get<std::optional<std::vector<std::uint64_t>>>(4, std::nullopt);
  options.maxpages = a.get<std::uint64_t>(5, 0);
  options.caching = a.get<bool>(6, true);
  const table::TableSettings settings = parse_table_settings(a.raw(2));
  std::vector<table::PageGeometry> geometries = parse_page_geometries(a.raw(1));
  api::TableStream stream = with_prefix("Failed to extract tables: ", [&] {
    return api::stream::extract_tables_stream_from_doc_with_geometries(doc.inner, options, settings,
                                                                       std::move(geometries));
  });
  // The core stream moves into the new Python object, which owns it from here on.
  return make<PyTableStream>(std::move(stream));
}

}  // namespace

PyMethodDef extract_tables_stream_from_document_def = method<extract_tables_stream_from_document>(
    "extract_tables_stream_from_document",
    "extract_tables_stream_from_document(doc, geometries, table_settings=None, laparams=None, page_numbers=None, "
    "maxpages=0, caching=True)\n--\n\n"
    "Extract tables as a blocking stream from an existing PDFDocument.");


}  // namespace vantrel::py
