// Marked-content operators. BMC and BDC open no section yet; EMC always
// reaches the device (whether a section is open is the device's concern).
#include "interp/interpreter.h"

namespace vantrel::interp {

void PDFPageInterpreter::do_BMC(Args&) {}

void PDFPageInterpreter::do_BDC(Args&) {}

void PDFPageInterpreter::do_EMC() { device_.end_tag(); }

}  // namespace vantrel::interp
