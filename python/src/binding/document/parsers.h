// The parser classes: PSBaseParser (tokens), PSStackParser (whole
// PostScript objects) and PDFParser (PDF objects), each over its own copy of
// the input.
#pragma once

#include <optional>
#include <string>

#include "model/shared_bytes.h"
#include "parser/lexer.h"
#include "parser/pdf_parser.h"
#include "parser/stack_parser.h"
#include "binding/py/borrow.h"
#include "binding/py/classes.h"

namespace vantrel::py {

struct PyPSBaseParser {
  parser::PSBaseParser parser;
  BorrowFlag borrow;
  explicit PyPSBaseParser(parser::PSBaseParser p) : parser(std::move(p)) {}
  static ClassSpec class_spec();
};

struct PyPSStackParser {
  parser::PSStackParser parser;
  BorrowFlag borrow;
  explicit PyPSStackParser(parser::PSStackParser p) : parser(std::move(p)) {}
  static ClassSpec class_spec();
};

struct PyPDFParser {
  model::SharedBytes data;
  std::optional<std::string> path;
  parser::PDFParser parser;  // reads `data`, which it shares
  BorrowFlag borrow;
  PyPDFParser(model::SharedBytes d, std::optional<std::string> p)
      : data(std::move(d)), path(std::move(p)), parser(data) {}
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
