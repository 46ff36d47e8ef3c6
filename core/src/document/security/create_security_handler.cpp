#include "document/security/create_security_handler.h"

#include <string>

#include "document/security/encrypt_dict.h"
#include "document/security/standard_handler.h"
#include "document/security/standard_handler_v5.h"
#include "error/error.h"

namespace vantrel::document::security {

std::unique_ptr<PDFSecurityHandler> create_security_handler(const model::Dict& encrypt,
                                                            std::span<const model::Bytes> doc_id,
                                                            std::string_view password) {
  if (encrypt.empty()) return nullptr;
  const std::int64_t v = get_int_default(encrypt, "V", 0);
  const std::int64_t r = get_int(encrypt, "R");
  // The RC4 handler serves either revision with either key length.
  if ((v == 1 || v == 2) && (r == 2 || r == 3))
    return std::make_unique<PDFStandardSecurityHandlerV2>(encrypt, doc_id, password);
  if (v == 4 && r == 4) return std::make_unique<PDFStandardSecurityHandlerV4>(encrypt, doc_id, password);
  if (v == 5 && (r == 5 || r == 6)) return std::make_unique<PDFStandardSecurityHandlerV5>(encrypt, password);
  throw PdfError::encryption("Unsupported encryption: V=" + std::to_string(v) + ", R=" + std::to_string(r));
}

}  // namespace vantrel::document::security
