// The font classes: PDFFont (a minimal simple font that Python code may
// subclass), PDFCIDFont (a font built from a font dictionary) and
// EncodingDB (the Latin encodings with a Differences list applied).
#pragma once

#include "font/pdf_font.h"
#include "binding/py/classes.h"

namespace vantrel::py {

struct PyPDFFont {
  font::MockPdfFont inner;
  static ClassSpec class_spec();
};

struct PyPDFCIDFont {
  font::PDFCIDFont inner;
  static ClassSpec class_spec();
};

struct PyEncodingDB {
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
