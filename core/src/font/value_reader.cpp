/*
 * Reads font dictionary values through model::read_value and keeps whatever each read resolved, so
 * the plain pointers handed out stay valid as long as the reader.
 */
#include "font/value_reader.h"

namespace vantrel::font {

using model::PDFObject;

const PDFObject* ValueReader::keep(model::ReadValue v) const {
  if (v.holder()) kept_.push_back(v.holder());
  return v.get();
}

const PDFObject* ValueReader::value(const PDFObject* obj) const { return keep(model::read_value(obj, resolver_)); }

const PDFObject* ValueReader::get(const model::Dict& d, std::string_view key) const {
  return keep(model::read_entry(d, key, resolver_));
}

}  // namespace vantrel::font
