// What the handler tests ask of any handler: the error that opening gives,
// and the file key it derived.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/security/create_security_handler.h"
#include "document/security/standard_handler.h"
#include "document/security/standard_handler_v5.h"
#include "error/error.h"
#include "fixture_reader.h"

namespace testutil {

// The message of the error that building a handler gives, or "no error".
inline std::string error_of(const vantrel::model::Dict& encrypt, const std::vector<vantrel::model::Bytes>& ids,
                            std::string_view password) {
  try {
    vantrel::document::security::create_security_handler(encrypt, ids, password);
  } catch (const vantrel::PdfError& e) {
    return e.what();
  }
  return "no error";
}

// The content stream of a fixture (its one stream with /Length alone):
// number and stored bytes.
inline std::pair<std::uint32_t, std::string> content_of(const fixture::Fixture& fx) {
  const std::uint32_t n = fx.find([](const vantrel::model::PDFObject& o) {
    return o.is_stream() && o.as_stream().attrs.size() == 1;
  });
  return {n, std::string(fx.objects.at(n).as_stream().get_rawdata())};
}

inline std::string file_key(const vantrel::document::security::PDFSecurityHandler& h) {
  using namespace vantrel::document::security;
  if (auto* v2 = dynamic_cast<const PDFStandardSecurityHandlerV2*>(&h)) return v2->file_key();
  if (auto* v4 = dynamic_cast<const PDFStandardSecurityHandlerV4*>(&h)) return v4->file_key();
  if (auto* v5 = dynamic_cast<const PDFStandardSecurityHandlerV5*>(&h)) return v5->file_key();
  return "not a standard handler";
}

}  // namespace testutil
