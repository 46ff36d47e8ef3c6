#include "document/security/create_security_handler.h"

#include <string>

#include "document/security/encrypt_dict.h"
#include "document/security/standard_handler.h"
#include "document/security/standard_handler_v5.h"
#include "error/error.h"
#include "error/input_limits.h"

namespace vantrel::document::security {
namespace {

// A name as a file writes it ("/" and the name, bytes other than printable
// ASCII as #XX), so that a message quoting it is plain text whatever its
// bytes.
std::string quoted_name(std::string_view name) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "/";
  const bool cut = name.size() > limits::kMaxQuotedNameBytes;
  for (unsigned char c : name.substr(0, limits::kMaxQuotedNameBytes)) {
    if (c > 0x20 && c < 0x7F && c != '#') {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'#', kDigits[c >> 4], kDigits[c & 15]};
    }
  }
  if (cut) out += "...";
  return out;
}

// A /Filter naming another handler (public-key security, a vendor's) is
// refused by name before any of the standard handler's entries are read:
// they mean something else there, or are missing.
void refuse_other_handlers(const model::Dict& encrypt) {
  const auto filter = encrypt.find(std::string_view("Filter"));
  if (filter == encrypt.end()) return;
  const std::string* name = filter->second.if_name();
  if (!name || *name == "Standard") return;
  std::string message = "Unsupported security handler " + quoted_name(*name);
  const auto sub = encrypt.find(std::string_view("SubFilter"));
  if (const std::string* sub_name = sub == encrypt.end() ? nullptr : sub->second.if_name())
    message += " (/SubFilter " + quoted_name(*sub_name) + ")";
  message += ": only the standard password handler is supported";
  throw PdfError::encryption(std::move(message));
}

}  // namespace

std::unique_ptr<PDFSecurityHandler> create_security_handler(const model::Dict& encrypt,
                                                            std::span<const model::Bytes> doc_id,
                                                            std::string_view password) {
  if (encrypt.empty()) return nullptr;
  refuse_other_handlers(encrypt);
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
