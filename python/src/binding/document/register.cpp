// The document group: its classes, functions and constants, added to the
// module in the order its __all__ entries must have.
#include <string>

#include "binding/convert/names.h"
#include "binding/document/functions.h"
#include "binding/document/literals.h"
#include "binding/document/number_tree.h"
#include "binding/document/parsers.h"
#include "binding/document/py_document.h"
#include "binding/document/py_page.h"
#include "binding/document/py_stream.h"
#include "binding/document/resource_manager.h"
#include "binding/groups.h"
#include "binding/py/binding.h"
#include "utils/text.h"

namespace vantrel::py {

void register_document_group(PyObject* m) {
  // Classes are added first, then the four functions, then the constants.
  add_class<PyPDFResourceManager>(m);
  add_class<PyPSLiteral>(m);
  add_class<PyPSKeyword>(m);
  add_class<PyPSBaseParser>(m);
  add_class<PyPSStackParser>(m);
  add_class<PyPDFParser>(m);
  add_class<PyPDFDocument>(m);
  add_class<PyPDFStream>(m);
  add_class<PyPDFPage>(m);
  add_class<PyNumberTree>(m);

  add_function(m, lit_def);
  add_function(m, kwd_def);
  add_function(m, decode_text_def);
  add_function(m, isnumber_def);

  // Builds a string holding the 256 byte values in ascending order. PDFDocEncoding is its decoding
  // by utils::decode_text.
  std::string all_bytes(256, '\0');
  for (int i = 0; i < 256; ++i) all_bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
  add(m, "PDFDocEncoding", new_str(utils::decode_text(all_bytes)));
  // INF is 2147483647, the largest 32-bit signed int.
  add(m, "INF", new_int(2147483647));
  // The identity matrix in (a, b, c, d, e, f) form: (1, 0, 0, 1, 0, 0).
  add(m, "MATRIX_IDENTITY", own(Py_BuildValue("(dddddd)", 1.0, 0.0, 0.0, 1.0, 0.0, 0.0)));
  // The delimiter keywords are obtained through intern_pskeyword rather than built fresh.
  add(m, "KEYWORD_PROC_BEGIN", intern_pskeyword("{"));
  add(m, "KEYWORD_PROC_END", intern_pskeyword("}"));
  add(m, "KEYWORD_ARRAY_BEGIN", intern_pskeyword("["));
  add(m, "KEYWORD_ARRAY_END", intern_pskeyword("]"));
  add(m, "KEYWORD_DICT_BEGIN", intern_pskeyword("<<"));
  add(m, "KEYWORD_DICT_END", intern_pskeyword(">>"));
}

}  // namespace vantrel::py
