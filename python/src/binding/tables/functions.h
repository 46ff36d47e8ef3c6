// The table functions, registered by register_extract_group between
// process_pages and repair_pdf (extract/register.cpp), and the conversion of
// their result that the table stream shares.
#pragma once

#include <vector>

#include "api/table_stream.h"
#include "binding/py/capi.h"
#include "binding/py/ref.h"

namespace vantrel::py {

extern PyMethodDef extract_tables_from_document_def;
extern PyMethodDef extract_tables_core_def;
extern PyMethodDef extract_tables_from_page_objects_def;

// A page's tables as lists of rows of str or None.
Ref tables_to_py(const api::PageTables& tables);

}  // namespace vantrel::py
