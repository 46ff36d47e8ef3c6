// PSLiteral and PSKeyword: a PostScript name or keyword as a Python value.
// Equality is identity; the interned objects (convert/names.h) make that
// work for names coming out of the parsers, LIT and KWD.
#pragma once

#include <string>

#include "binding/py/classes.h"

namespace vantrel::py {

struct PyPSLiteral {
  std::string name;
  static ClassSpec class_spec();
};

struct PyPSKeyword {
  std::string name;
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
