// The decryptor a document keeps for its whole life when its trailer names an
// encryption dictionary. Built once (create_security_handler), immutable
// afterwards and shared by every thread that reads the document.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/objects.h"
#include "model/resolver.h"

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
  // The one place that decides how a stream's data are decrypted: under the
  // crypt filter the stream names for itself (own_crypt_filter, its entries
  // read through `resolver`) when it names one, else as decrypt does.
  // Throws PdfError EncryptionError when the filter it names is not in /CF
  // (resolve_crypt_method's errors) or needs the key that a wrong password
  // did not give ("Incorrect password").
  model::Bytes decrypt_stream(std::uint32_t objid, std::uint16_t genno, std::string_view data,
                              const model::Dict& attrs, const model::ValueResolver* resolver = nullptr) const;

 protected:
  // Stream data under crypt filter `filter` of the encryption dictionary's
  // /CF ("Identity": as stored). A handler without crypt filters decrypts
  // them as any stream.
  virtual model::Bytes decrypt_under(std::string_view filter, std::uint32_t objid, std::uint16_t genno,
                                     std::string_view data, const model::Dict& attrs) const {
    (void)filter;
    return decrypt(objid, genno, data, &attrs);
  }

  PDFSecurityHandler() = default;
  PDFSecurityHandler(const PDFSecurityHandler&) = default;
  PDFSecurityHandler& operator=(const PDFSecurityHandler&) = default;
};

}  // namespace vantrel::document::security
