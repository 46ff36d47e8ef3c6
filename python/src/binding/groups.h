// The register operations of the module's groups, called by the module
// initializer in this order (module.cpp). Each is defined in its group's
// folder, in register.cpp, adds its group's names in their fixed order, and
// throws py::Error at its first failure.
#pragma once

#include "binding/py/capi.h"

namespace vantrel::py {

void register_params_group(PyObject* m);     // LAParams
void register_casting_group(PyObject* m);    // safe_int ... safe_rect_list
void register_codec_group(PyObject* m);      // ascii85decode ... CCITTFaxDecoder
void register_document_group(PyObject* m);   // PDFResourceManager ... KEYWORD_DICT_END
void register_font_group(PyObject* m);       // CMap ... get_widths
void register_image_group(PyObject* m);      // ImageWriter
void register_layout_group(PyObject* m);     // LTPage ... TagExtractor
void register_stream_group(PyObject* m);     // async_runtime_poc ... extract_tables_stream_from_document
void register_extract_group(PyObject* m);    // extract_text ... repair_pdf
void register_utils_group(PyObject* m);      // mult_matrix ... Plane

}  // namespace vantrel::py
