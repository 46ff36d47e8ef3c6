// Method definitions of the document group's module functions.
#pragma once

#include "binding/py/capi.h"

namespace vantrel::py {

extern PyMethodDef lit_def;
extern PyMethodDef kwd_def;
extern PyMethodDef decode_text_def;
extern PyMethodDef isnumber_def;

}  // namespace vantrel::py
