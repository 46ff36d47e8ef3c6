// The module's extraction functions: whole-document text and pages from
// bytes or a file path, the page functions over an open document, and the
// repair of page boxes. Registered by register_extract_group (register.cpp).
#pragma once

#include "binding/py/capi.h"

namespace vantrel::py {

extern PyMethodDef extract_text_def;
extern PyMethodDef extract_text_from_path_def;
extern PyMethodDef extract_pages_def;
extern PyMethodDef extract_pages_from_path_def;
extern PyMethodDef extract_pages_with_images_def;
extern PyMethodDef extract_pages_with_images_from_path_def;
extern PyMethodDef process_page_def;
extern PyMethodDef process_pages_def;
extern PyMethodDef repair_pdf_def;

}  // namespace vantrel::py
