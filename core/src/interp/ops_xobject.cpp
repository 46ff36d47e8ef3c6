// XObjects (Do) and inline images. Not run yet: a Do and an inline image
// report nothing.
#include "interp/interpreter.h"

namespace vantrel::interp {

void PDFPageInterpreter::do_Do(std::string) {}

void PDFPageInterpreter::do_inline_image(parser::PSToken::Dict, std::string) {}

}  // namespace vantrel::interp
