/*
 * Helpers for the extraction functions: a type check that lets a laparams argument through as the
 * record itself, and the move of finished pages into a new Python list.
 */
#include "extract/common.h"

#include <utility>

#include "layout/to_python.h"
#include "py/convert.h"
#include "py/errors.h"

namespace vantrel::py {

const PyLAParams* laparams_argument(PyObject* obj) {
  if (obj == Py_None) return nullptr;
  const PyLAParams* p = cast<PyLAParams>(obj);
  if (!p) raise_wrong_type("LAParams", obj);
  return p;
}

Ref pages_to_list(std::vector<layout::LTPage> pages) {
  Ref list = own(PyList_New(static_cast<Py_ssize_t>(pages.size())));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    Ref page = ltpage_to_py(std::move(pages[i]));
    // PyList_SET_ITEM steals the reference, so release hands the page to the list; slot i is
    // filled from pages[i] exactly once.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), page.release());
  }
  return list;
}

}  // namespace vantrel::py
