#include "document/security/security_handler.h"

#include <optional>
#include <string>

#include "document/security/crypt_method.h"

namespace vantrel::document::security {

model::Bytes PDFSecurityHandler::decrypt_stream(std::uint32_t objid, std::uint16_t genno, std::string_view data,
                                                const model::Dict& attrs,
                                                const model::ValueResolver* resolver) const {
  // A stream that names its own crypt filter is stored the way that filter
  // says, in the clear when it names none; /StmF is only the default.
  if (const std::optional<std::string> own = own_crypt_filter(attrs, resolver))
    return decrypt_under(*own, objid, genno, data, attrs);
  return decrypt(objid, genno, data, &attrs);
}

}  // namespace vantrel::document::security
