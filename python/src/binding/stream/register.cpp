// The stream group's names, in the order __all__ lists them: the
// asynchronous page functions, then the blocking table stream.
#include "binding/groups.h"
#include "binding/py/binding.h"
#include "binding/stream/async_stream.h"
#include "binding/stream/table_stream.h"

namespace vantrel::py {

void register_stream_group(PyObject* m) {
  add_function(m, async_runtime_poc_def);
  add_function(m, extract_pages_async_def);
  add_function(m, extract_pages_async_from_document_def);
  add_class<PyTableStream>(m);
  add_function(m, extract_tables_stream_from_document_def);
}

}  // namespace vantrel::py
