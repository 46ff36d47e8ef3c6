// Names and keywords between the core and Python: the process-wide interning
// tables behind LIT, KWD and the parsers, reading a literal-like name out of
// any Python object, the outside package's literal objects, and the parser
// exceptions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "binding/module_state.h"
#include "binding/py/capi.h"
#include "binding/py/ref.h"

namespace vantrel::py {

// The interned PSKeyword / PSLiteral for `name` (one object per byte string
// for the life of the process).
Ref intern_pskeyword(std::string_view name);
Ref intern_psliteral(std::string_view name);

// The name of the module's PSLiteral or PSKeyword, or the `name` attribute
// (bytes decoded leniently, or a str) of any other object; nothing otherwise.
// Never raises.
std::optional<std::string> psliteral_name(PyObject* obj);

// bytes / bytearray / a sequence of byte values, or a str as UTF-8; anything
// else raises the str conversion's TypeError.
std::string ps_name_to_bytes(PyObject* name);

// A new pdfminer.psparser.PSLiteral holding the name as bytes.
Ref name_to_psliteral(std::string_view name);

// The exception to raise for a parser failure: the pdfminer.psexceptions
// class `cls_id` with `msg`, or ValueError(msg) when that cannot be had.
Ref ps_exception(Import cls_id, const std::string& msg);
// Sets that exception and throws Error.
[[noreturn]] void raise_ps_exception(Import cls_id, const std::string& msg);


}  // namespace vantrel::py
