// The table functions (registered by register_table_group between
// process_pages and repair_pdf, extract/register.cpp) and the table stream
// (registered by register_stream_group after the asynchronous page
// functions, tables/register.cpp).
#pragma once

#include <vector>

#include "api/table_stream.h"
#include "py/capi.h"
#include "py/ref.h"

namespace vantrel::py {

extern PyMethodDef extract_tables_from_document_def;
extern PyMethodDef extract_tables_core_def;
extern PyMethodDef extract_tables_from_page_objects_def;
extern PyMethodDef extract_tables_stream_from_document_def;

// A page's tables as lists of rows of str or None.
Ref tables_to_py(const api::PageTables& tables);

// Adds the class PyTableStream and extract_tables_stream_from_document.
void register_table_stream(PyObject* m);

}  // namespace vantrel::py
