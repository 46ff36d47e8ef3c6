// The font group: the CMap classes and CMapDB, EncodingDB, the font classes
// and the font functions, added in the order the module's __all__ lists them.
#include "binding/font/cmapdb.h"
#include "binding/font/cmaps.h"
#include "binding/font/fonts.h"
#include "binding/font/functions.h"
#include "binding/groups.h"
#include "binding/py/binding.h"

namespace vantrel::py {

void register_font_group(PyObject* m) {
  install_font_data_directories();
  add_class<PyCMap>(m);
  add_class<PyIdentityCMap>(m);
  add_class<PyIdentityCMapByte>(m);
  add_class<PyUnicodeMap>(m);
  add(m, "CMapDB", Ref::borrow(reinterpret_cast<PyObject*>(type_object<PyCMapDB>())));
  add(m, "EncodingDB", Ref::borrow(reinterpret_cast<PyObject*>(type_object<PyEncodingDB>())));
  add_class<PyPDFFont>(m);
  add_class<PyPDFCIDFont>(m);

  add_function(m, name2unicode_def);
  add_function(m, glyphname2unicode_def);
  add_function(m, latin_encoding_def);
  add_function(m, font_metrics_def);
  add_function(m, get_widths_def);
}

}  // namespace vantrel::py
