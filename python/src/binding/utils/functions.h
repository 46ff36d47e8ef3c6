// The utility functions: matrices, number formats, text shortening and
// reordering, AES padding. Registered by register_utils_group (register.cpp).
#pragma once

#include "binding/py/capi.h"

namespace vantrel::py {

extern PyMethodDef mult_matrix_def;
extern PyMethodDef translate_matrix_def;
extern PyMethodDef apply_matrix_pt_def;
extern PyMethodDef apply_matrix_rect_def;
extern PyMethodDef format_int_alpha_def;
extern PyMethodDef format_int_roman_def;
extern PyMethodDef shorten_str_def;
extern PyMethodDef reorder_text_for_output_def;
extern PyMethodDef unpad_aes_def;

}  // namespace vantrel::py
