// The stream group, in the order __all__ lists it.
#include "groups.h"
#include "py/module_add.h"
#include "stream/async_stream.h"

namespace vantrel::py {

void register_stream_group(PyObject* m) {
  add_function(m, async_runtime_poc_def);
  add_function(m, extract_pages_async_def);
  add_function(m, extract_pages_async_from_document_def);
  // PyTableStream and extract_tables_stream_from_document follow here.
}

}  // namespace vantrel::py
