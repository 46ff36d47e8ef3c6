// PyTableStream: a blocking iterator over the tables of the selected pages
// of an open document, in page order, fed by the core table stream; and
// extract_tables_stream_from_document, which starts one. Registered by
// register_stream_group (register.cpp).
#pragma once

#include <mutex>
#include <optional>

#include "api/table_stream.h"
#include "binding/py/borrow.h"
#include "binding/py/capi.h"
#include "binding/py/classes.h"

namespace vantrel::py {

struct PyTableStream {
  // Absent while a __next__ waits on it (the waiting call owns it then).
  // The mutex is held only to take the stream out and put it back, never
  // while waiting, so no thread waits on it while holding the GIL for long.
  std::mutex mutex;
  std::optional<api::TableStream> stream;
  BorrowFlag borrow;

  explicit PyTableStream(api::TableStream s) : stream(std::move(s)) {}
  static ClassSpec class_spec();
};

extern PyMethodDef extract_tables_stream_from_document_def;

}  // namespace vantrel::py
