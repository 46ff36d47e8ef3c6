// The decryptor a document keeps for its whole life when its trailer names an
// encryption dictionary. Built once (create_security_handler), immutable
// afterwards and shared by every thread that reads the document.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/objects.h"

namespace vantrel::document::security {

class PDFSecurityHandler {
 public:
  virtual ~PDFSecurityHandler() = default;

  // Decrypts the data of indirect object objid/genno. `attrs` is the stream
  // dictionary for stream data and null for strings; its presence is what
  // tells the two apart. Never fails: data that cannot or need not be
  // decrypted comes back as an unchanged copy. Safe to call concurrently.
  virtual model::Bytes decrypt(std::uint32_t objid, std::uint16_t genno, std::string_view data,
                               const model::Dict* attrs) const = 0;

  model::Bytes decrypt_string(std::uint32_t objid, std::uint16_t genno, std::string_view data) const {
    return decrypt(objid, genno, data, nullptr);
  }
  model::Bytes decrypt_stream(std::uint32_t objid, std::uint16_t genno, std::string_view data,
                              const model::Dict& attrs) const {
    return decrypt(objid, genno, data, &attrs);
  }

 protected:
  PDFSecurityHandler() = default;
  PDFSecurityHandler(const PDFSecurityHandler&) = default;
  PDFSecurityHandler& operator=(const PDFSecurityHandler&) = default;
};

}  // namespace vantrel::document::security
