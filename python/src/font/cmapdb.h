// CMapDB: tests on CMap names, and predefined CMaps and Unicode maps loaded
// from their data files on every call (no cache).
#pragma once

#include "py/classes.h"

namespace vantrel::py {

struct PyCMapDB {
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
