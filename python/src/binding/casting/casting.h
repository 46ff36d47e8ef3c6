// The casting group: lenient conversions of PDF values (safe_int ...
// safe_rect_list). Registered by register_casting_group (register.cpp).
#pragma once

#include "binding/py/capi.h"

namespace vantrel::py {

extern PyMethodDef safe_int_def;
extern PyMethodDef safe_float_def;
extern PyMethodDef safe_matrix_def;
extern PyMethodDef safe_rgb_def;
extern PyMethodDef safe_cmyk_def;
extern PyMethodDef safe_rect_def;
extern PyMethodDef safe_rect_list_def;

}  // namespace vantrel::py
