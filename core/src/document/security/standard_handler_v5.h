// The standard security handler with AES-256 (V 5): revision 5 (one SHA-256)
// and revision 6 (the iterated hash over SHA-2 and AES-128).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/security/crypt_method.h"
#include "document/security/security_handler.h"
#include "model/objects.h"

namespace vantrel::document::security {

class PDFStandardSecurityHandlerV5 final : public PDFSecurityHandler {
 public:
  // Throws PdfError: /R errors, "V5 handler requires R=5 or R=6, got R={}",
  // /O /U /OE /UE errors and length checks, crypt filter errors,
  // "Incorrect password" (never when both filters are Identity: the key is
  // then empty unless the password is right). The document ID is not used.
  PDFStandardSecurityHandlerV5(const model::Dict& encrypt, std::string_view password);

  model::Bytes decrypt(std::uint32_t objid, std::uint16_t genno, std::string_view data,
                       const model::Dict* attrs) const override;

  static CryptMethod resolve_crypt_method(const model::Dict& cf, std::string_view name) {
    return security::resolve_crypt_method(cf, name);
  }

  // Password bytes as hashed: SASLprep'd under r 6 (raw bytes when that
  // fails), cut to 127 bytes.
  static std::string normalize_password(std::int64_t r, std::string_view password);
  // 32-byte hash of password, 8-byte salt and optional extra data (/U).
  static std::string password_hash(std::int64_t r, std::string_view password, std::string_view salt,
                                   std::string_view extra);
  static std::string r5_password(std::string_view password, std::string_view salt, std::string_view extra);
  static std::string r6_password(std::string_view password, std::string_view salt, std::string_view extra);

  const std::string& file_key() const noexcept { return key; }

 protected:
  model::Bytes decrypt_under(std::string_view filter, std::uint32_t objid, std::uint16_t genno,
                             std::string_view data, const model::Dict& attrs) const override;

 private:
  model::Bytes apply(CryptMethod method, std::string_view data) const;

  std::optional<std::string> authenticate(std::string_view password) const;

  std::string key;
  std::int64_t r = 0;
  model::Bytes oe;
  model::Bytes ue;
  model::Bytes o_hash;
  model::Bytes o_validation_salt;
  model::Bytes o_key_salt;
  model::Bytes u_hash;
  model::Bytes u_validation_salt;
  model::Bytes u_key_salt;
  model::Bytes u;
  model::Dict cf;  // the crypt filters that streams may name
  CryptMethod strf = CryptMethod::Identity;
  CryptMethod stmf = CryptMethod::Identity;
  bool encrypt_metadata = true;
};

}  // namespace vantrel::document::security
