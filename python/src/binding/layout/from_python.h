// Python layout objects back into core items, for the converter classes,
// and marked-content tags given from Python.
//
// A page made by this module keeps the core page it came from, so the
// converters write exactly the analysed page (text groups and reading-order
// indexes included) whatever Python did with its items. Only a page without
// its core page is rebuilt from its converted items; the rebuild cannot
// fail. Run with the GIL held.
#pragma once

#include <optional>

#include "binding/layout/items.h"
#include "layout/types.h"
#include "parser/ps_token.h"
#include "binding/py/capi.h"

namespace vantrel::py {

// A new core page: a deep copy of the kept core page, else the rebuild.
layout::LTPage py_ltpage_to_core(const PyLTPage& page);
layout::LTItem py_ltitem_to_core(const PyLTItem& item);
layout::LTChar py_ltchar_to_core(const PyLTChar& c);
layout::LTTextLineHorizontal py_textline_h_to_core(const PyLTTextLineHorizontal& line);
layout::LTTextLineVertical py_textline_v_to_core(const PyLTTextLineVertical& line);
// A text line's element for a Char or Anno entry; nothing for any other.
std::optional<layout::TextLineElement> py_textline_element_from_item(const PyLTItem& item);

// The tag of a marked-content section: the name of the module's PSLiteral
// or PSKeyword, or of any object whose `name` is a str or bytes (such as
// pdfminer.six's literals), else the object itself as a str; anything else
// raises TypeError.
parser::PSLiteral tag_from_py(PyObject* obj);

}  // namespace vantrel::py
