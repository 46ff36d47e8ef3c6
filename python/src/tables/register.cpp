// The stream group's names, in the order __all__ lists them. (The table
// functions join the extraction group, extract/register.cpp.)
#include "groups.h"
#include "py/module_add.h"
#include "stream/async_stream.h"
#include "tables/functions.h"

namespace vantrel::py {

void register_stream_group(PyObject* m) {
  add_function(m, async_runtime_poc_def);
  add_function(m, extract_pages_async_def);
  add_function(m, extract_pages_async_from_document_def);
  register_table_stream(m);
}

}  // namespace vantrel::py
