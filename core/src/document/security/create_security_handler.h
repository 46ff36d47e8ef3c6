// Turns a document's encryption dictionary into its decryptor: picks the
// standard handler by /V and /R and authenticates the password on the way.
// A /Filter naming another security handler is refused by name.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "document/security/security_handler.h"
#include "model/objects.h"

namespace vantrel::document::security {

// `encrypt` is the trailer's /Encrypt entry resolved to a direct dictionary;
// `doc_id` the string elements of the same trailer's /ID array, in order;
// `password` the caller's password (UTF-8 text, empty by default).
// Returns null for an empty dictionary (read the document as unencrypted),
// otherwise an authenticated handler. Throws PdfError: "Unsupported
// security handler /{Filter} (/SubFilter /{SubFilter}): only the standard
// password handler is supported" for a /Filter name other than Standard,
// "Missing R in /Encrypt" or a TypeError for /R, "Unsupported encryption:
// V={}, R={}", the handlers' dictionary errors and "Incorrect password".
std::unique_ptr<PDFSecurityHandler> create_security_handler(const model::Dict& encrypt,
                                                            std::span<const model::Bytes> doc_id,
                                                            std::string_view password);

}  // namespace vantrel::document::security
