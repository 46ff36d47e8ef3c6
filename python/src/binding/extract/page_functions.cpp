// process_page and process_pages: layout of the pages of a document that
// Python has already opened, resolved in that document (its caches fill).
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/options.h"
#include "api/page_run.h"
#include "api/page_stream.h"
#include "arena/page_arena.h"
#include "document/document.h"
#include "document/page.h"
#include "binding/document/py_document.h"
#include "binding/document/py_page.h"
#include "binding/extract/common.h"
#include "binding/extract/functions.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"
#include "binding/layout/to_python.h"
#include "binding/py/binding.h"
#include "binding/py/gil.h"

namespace vantrel::py {

namespace {

PyPDFPage& page_argument(PyObject* o) {
  PyPDFPage* page = cast<PyPDFPage>(o);
  // Anything other than a PDFPage raises TypeError.
  if (!page) raise_wrong_type("PDFPage", o);
  return *page;
}

Ref process_page(PyObject*, Args args) {
  Bound a = args.bind("process_page", {"doc", "page", "laparams"}, 2);
  PyPDFDocument& py_doc = a.convert(0, document_argument);
  PyPDFPage& py_page = a.convert(1, page_argument);
  std::optional<layout::LAParams> laparams;
  // laparams is checked with checked_laparams, the same check options_of uses.
  if (a.has(2)) laparams = checked_laparams(a.convert(2, laparams_argument));

  // The page as the Python object shows it, without its attributes and
  // annotations, and laid out at a user unit of 1.
  document::PDFPage page;
  // Only the fields visible on the Python object are copied, plus the core resources. Attributes
  // and annotations are left out.
  page.pageid = py_page.pageid;
  page.label = py_page.label;
  page.mediabox = py_page.mediabox;
  page.cropbox = py_page.cropbox;
  page.bleedbox = py_page.bleedbox;
  page.trimbox = py_page.trimbox;
  page.artbox = py_page.artbox;
  page.rotate = py_page.rotate;
  // Without a core page the resources stay empty.
  if (py_page.core) page.resources = py_page.core->resources;
  page.user_unit = 1.0;
  std::shared_ptr<const document::PDFDocument> doc = py_doc.inner;
  std::shared_ptr<const document::PDFPage> own_page = py_page.core;
  // The content comes from the page's own document; everything else is
  // resolved in `doc`.
  std::shared_ptr<const document::PDFDocument> own_doc = py_page.doc ? py_page.doc : doc;
  // Page ids above the int32 range are clamped, e.g. 3000000000 -> 2147483647; smaller ids pass
  // unchanged.
  const std::int32_t pageno = py_page.pageid > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
                                  ? std::numeric_limits<std::int32_t>::max()
                                  : static_cast<std::int32_t>(py_page.pageid);

  layout::LTPage result = without_gil([&] {
    std::vector<std::string> contents;
    // With no core page the content list stays empty, and layout still runs on the copied boxes.
    if (own_page && own_doc) contents = own_page->get_contents(*own_doc);
    // Each call gets its own resource manager and arena, so nothing is cached between calls.
    interp::PDFResourceManager rsrcmgr = interp::PDFResourceManager::with_caching(true);
    arena::PageArena arena;
    layout::PDFPageAggregator aggregator(std::move(laparams), pageno, arena);
    return api::analyse_page(aggregator, page, doc, rsrcmgr, std::move(contents));
  });
  // Both document pointers are dropped with the GIL held, before the LTPage is converted.
  doc.reset();
  own_doc.reset();
  return ltpage_to_py(std::move(result));
}

Ref process_pages(PyObject*, Args args) {
  Bound a = args.bind("process_pages", {"doc", "laparams"}, 1);
  PyPDFDocument& py_doc = a.convert(0, document_argument);
  api::ExtractOptions options;
  if (a.has(1)) options.laparams = checked_laparams(a.convert(1, laparams_argument));
  std::shared_ptr<const document::PDFDocument> doc = py_doc.inner;

  std::vector<layout::LTPage> pages = with_prefix("Failed to process pages: ", [&] {
    return without_gil([&] {
      // Pages come from a stream that yields either a page or an error.
      api::PageStream stream = api::stream::extract_pages_stream_from_doc(doc, options);
      std::vector<layout::LTPage> out;
      while (std::optional<api::PageResult<layout::LTPage>> item = stream.next()) {
        // The first error stops the loop and is raised with the prefix; pages collected so far are
        // discarded.
        if (auto* err = std::get_if<PdfError>(&*item)) throw std::move(*err);
        out.push_back(std::move(std::get<layout::LTPage>(*item)));
      }
      return out;
    });
  });
  doc.reset();
  return pages_to_list(std::move(pages));
}

}  // namespace

PyMethodDef process_page_def = method<process_page>(
    "process_page",
    "process_page(doc, page, laparams=None)\n--\n\nProcess a PDF page and return its layout.\n\nArgs:\n    doc: "
    "PDFDocument instance\n    page: PDFPage to process\n    laparams: Layout analysis parameters\n\nReturns:\n    "
    "LTPage with layout analysis results");
PyMethodDef process_pages_def = method<process_pages>(
    "process_pages",
    "process_pages(doc, laparams=None)\n--\n\nProcess all PDF pages and return their layouts.\n\nArgs:\n    doc: "
    "PDFDocument instance\n    laparams: Layout analysis parameters\nReturns:\n    List of LTPage objects");

}  // namespace vantrel::py
