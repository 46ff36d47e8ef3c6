/*
 * Helpers the extraction functions share. bind_common reads the five trailing arguments, and
 * options_of turns them into ExtractOptions. document_argument checks a PDFDocument input, and
 * pages_to_list converts the resulting layout pages to Python.
 */
#include "binding/extract/common.h"

#include <utility>

#include "binding/document/py_document.h"
#include "binding/layout/to_python.h"
#include "binding/py/args.h"
#include "binding/py/convert.h"
#include "binding/py/errors.h"

namespace vantrel::py {

CommonArgs bind_common(const Bound& a, std::size_t first) {
  CommonArgs c;
  // Defaults: password "", page_numbers None, maxpages 0, caching True. laparams stays unset when
  // not passed.
  c.password = a.get<std::string>(first, "");
  c.page_numbers = a.get<std::optional<std::vector<std::uint64_t>>>(first + 1, std::nullopt);
  c.maxpages = a.get<std::uint64_t>(first + 2, 0);
  c.caching = a.get<bool>(first + 3, true);
  if (a.has(first + 4)) c.laparams = a.convert(first + 4, laparams_argument);
  return c;
}

api::ExtractOptions options_of(CommonArgs& c) {
  api::ExtractOptions options;
  options.password = c.password;
  // page_numbers is moved out of `c`, so a CommonArgs is meant for a single options_of call.
  options.page_numbers = std::move(c.page_numbers);
  options.maxpages = c.maxpages;
  options.caching = c.caching;
  options.laparams = checked_laparams(c.laparams);
  return options;
}

PyPDFDocument& document_argument(PyObject* o) {
  PyPDFDocument* doc = cast<PyPDFDocument>(o);
  if (!doc) raise_wrong_type("PDFDocument", o);
  return *doc;
}

Ref pages_to_list(std::vector<layout::LTPage> pages) {
  // The list is created with every slot empty and each one is filled in order below.
  Ref list = own(PyList_New(static_cast<Py_ssize_t>(pages.size())));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    Ref page = ltpage_to_py(std::move(pages[i]));
    // PyList_SET_ITEM takes over the item's reference, so it is released from the Ref instead of
    // being decremented.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), page.release());
  }
  return list;
}

}  // namespace vantrel::py
