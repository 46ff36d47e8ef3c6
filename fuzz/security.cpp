// Input: an encryption dictionary, an array of ID strings and a password
// string, in PDF syntax; the handler built from them then decrypts the rest
// of the input as a string and as stream data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/security/create_security_handler.h"
#include "error/error.h"
#include "model/objects.h"
#include "parser/pdf_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  parser::PDFParser parser(input);
  model::Dict encrypt;
  std::vector<model::Bytes> ids;
  std::string password;
  try {
    model::PDFObject e = parser.parse_object();
    if (!e.is_dict()) return 0;
    encrypt = e.as_dict();
    model::PDFObject id = parser.parse_object();
    if (const auto* arr = id.if_array())
      for (const auto& s : *arr)
        if (const auto* b = s.if_string()) ids.push_back(*b);
    model::PDFObject pw = parser.parse_object();
    if (const auto* b = pw.if_string()) password = *b;
  } catch (const PdfError&) {
  }
  try {
    auto handler = document::security::create_security_handler(encrypt, ids, password);
    if (!handler) return 0;
    const std::string_view rest = parser.remaining();
    (void)handler->decrypt_string(7, 0, rest);
    (void)handler->decrypt_stream(7, 0, rest, encrypt);
  } catch (const PdfError&) {
  }
  return 0;
}
