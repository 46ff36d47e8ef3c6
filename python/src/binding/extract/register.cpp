// The extraction group: whole-document and page functions, the table
// functions and repair_pdf, in the order __all__ lists them.
#include "binding/extract/functions.h"
#include "binding/groups.h"
#include "binding/py/module_add.h"
#include "binding/tables/functions.h"

namespace vantrel::py {

void register_extract_group(PyObject* m) {
  add_function(m, extract_text_def);
  add_function(m, extract_text_from_path_def);
  add_function(m, extract_pages_def);
  add_function(m, extract_pages_from_path_def);
  add_function(m, extract_pages_with_images_def);
  add_function(m, extract_pages_with_images_from_path_def);
  add_function(m, process_page_def);
  add_function(m, process_pages_def);
  add_function(m, extract_tables_from_document_def);
  add_function(m, extract_tables_core_def);
  add_function(m, extract_tables_from_page_objects_def);
  add_function(m, repair_pdf_def);
}

}  // namespace vantrel::py
