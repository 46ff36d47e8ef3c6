// Core layout results into Python objects.
//
//   py::Ref page = py::ltpage_to_py(std::move(core_page));  // an LTPage object; items untouched
//
// A page is wrapped without looking at its items: its top-level items are
// turned into binding values on the first iteration of the page (the
// children of a text line or box each time it is iterated), and a Python
// object is made per item only when an iterator reaches it. Run with the
// GIL held. The converter classes get the exact core page back with
// core_page_of().
#pragma once

#include <memory>

#include "binding/layout/items.h"
#include "layout/types.h"
#include "binding/py/capi.h"
#include "binding/py/ref.h"

namespace vantrel::py {

// A new Python LTPage holding `page` (cost independent of its size).
// Throws py::Error only when the object cannot be allocated.
Ref ltpage_to_py(layout::LTPage page);
// The same for a page already shared.
Ref ltpage_to_py(std::shared_ptr<const layout::LTPage> page);

// The binding value of a core page (wrapped, not converted).
PyLTPage ltpage_value(std::shared_ptr<const layout::LTPage> page);

// The binding value of one core item and its children. `owner` keeps
// `item` alive: characters refer to their record in it instead of copying
// it. Cannot fail (except for memory).
PyLTItem ltitem_to_py(const layout::LTItem& item, const std::shared_ptr<const void>& owner);

// The children of a core text line (characters and virtual characters) or
// text box (its lines) as binding values sharing the owner of `line`/`box`,
// made anew on each call (the iteration of a line or box).
template <class Line>
PyLTItemList text_line_children(const CoreRef<Line>& line);
template <class Box>
PyLTItemList text_box_children(const CoreRef<Box>& box);

// The LTPage binding value inside `obj`, or null when `obj` is not an LTPage.
PyLTPage* ltpage_of(PyObject* obj);
// Its kept core page (null for a page without one, or when `obj` is not an LTPage).
std::shared_ptr<const layout::LTPage> core_page_of(PyObject* obj);

// The Python object of one binding value, its instance dictionary filled
// with the item's entries (the objects that iteration yields).
Ref pyitem_to_object(const PyLTItem& item);

}  // namespace vantrel::py
