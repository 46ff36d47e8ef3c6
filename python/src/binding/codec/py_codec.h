// The codec group for Python: the decoding functions, RC4 and the two
// CCITT Group 4 classes, over the core's codecs. Registered by
// register_codec_group (register.cpp).
#pragma once

#include <string>

#include "codec/ccitt_fax.h"
#include "codec/ccitt_g4.h"
#include "document/security/arcfour.h"
#include "binding/py/borrow.h"
#include "binding/py/classes.h"

namespace vantrel::py {

// The decoding functions (functions.cpp).
extern PyMethodDef ascii85decode_def;
extern PyMethodDef asciihexdecode_def;
extern PyMethodDef lzwdecode_def;
extern PyMethodDef lzwdecode_with_earlychange_def;
extern PyMethodDef rldecode_def;

// A copy, in C order, of a buffer of single unsigned bytes; TypeError
// "<name> expects a bytes-like object" for anything else (a str included).
std::string bytes_from_py(PyObject* obj, const char* name);

struct PyArcfour {
  document::security::Arcfour inner;
  BorrowFlag borrow;

  explicit PyArcfour(document::security::Arcfour a) : inner(std::move(a)) {}
  static ClassSpec class_spec();
};

struct PyCCITTG4Parser {
  codec::CCITTG4Parser parser;
  BorrowFlag borrow;

  PyCCITTG4Parser(std::size_t width, bool bytealign) : parser(width, bytealign) {}
  static ClassSpec class_spec();
};

struct PyCCITTFaxDecoder {
  codec::CCITTFaxDecoder decoder;
  BorrowFlag borrow;

  PyCCITTFaxDecoder(std::size_t width, bool bytealign, bool reversed) : decoder(width, bytealign, reversed) {}
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
