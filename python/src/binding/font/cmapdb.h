// CMapDB: tests on CMap names, and predefined CMaps and Unicode maps loaded
// from their data files on every call (no cache).
#pragma once

#include "binding/py/classes.h"

namespace vantrel::py {

struct PyCMapDB {
  static ClassSpec class_spec();
};

// Hands the core the directories its fonts read predefined CMaps and
// collection Unicode tables from: the directories CMapDB searches, as they
// are at import (CMAP_PATH then), the installed pdfminer package's cmap
// folder only when there is one. Fonts built without these files keep their
// built-in reading.
void install_font_data_directories();

}  // namespace vantrel::py
