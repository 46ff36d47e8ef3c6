// The layout group: the item classes in the module's order, then the
// converter classes.
#include "binding/groups.h"
#include "binding/layout/converters.h"
#include "binding/layout/items.h"
#include "binding/py/binding.h"

namespace vantrel::py {

// The item classes are added to m one by one in the module's order, page first and LTAnno last.
void register_layout_item_classes(PyObject* m) {
  add_class<PyLTPage>(m);
  add_class<PyLTChar>(m);
  add_class<PyLTTextLineHorizontal>(m);
  add_class<PyLTTextLineVertical>(m);
  add_class<PyLTTextBoxHorizontal>(m);
  add_class<PyLTTextBoxVertical>(m);
  add_class<PyLTImage>(m);
  add_class<PyLTFigure>(m);
  add_class<PyLTRect>(m);
  add_class<PyLTLine>(m);
  add_class<PyLTCurve>(m);
  add_class<PyLTAnno>(m);
}

// The converter classes are added only after every item class.
void register_layout_group(PyObject* m) {
  register_layout_item_classes(m);
  add_class<PyTextConverter>(m);
  add_class<PyHTMLConverter>(m);
  add_class<PyXMLConverter>(m);
  add_class<PyHOCRConverter>(m);
  add_class<PyTagExtractor>(m);
}

}  // namespace vantrel::py
