// The font group's module functions: glyph names, the Latin encoding table,
// the standard font metrics and width arrays.
#pragma once

#include "binding/py/capi.h"

namespace vantrel::py {

extern PyMethodDef name2unicode_def;
extern PyMethodDef glyphname2unicode_def;
extern PyMethodDef latin_encoding_def;
extern PyMethodDef font_metrics_def;
extern PyMethodDef get_widths_def;

}  // namespace vantrel::py
