// The stream group's names, in the order __all__ lists them. (The table
// functions join the extraction group, extract/register.cpp.)
#include "groups.h"
#include "py/module_add.h"
#include "tables/functions.h"

namespace vantrel::py {

void register_stream_group(PyObject* m) {
  // async_runtime_poc, extract_pages_async and
  // extract_pages_async_from_document come first.
  register_table_stream(m);
}

}  // namespace vantrel::py
