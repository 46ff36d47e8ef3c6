// The standard security handler with MD5-derived keys: revisions 2 and 3
// (RC4 only) and revision 4 (crypt filters: none, RC4 or AES-128).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "document/security/crypt_method.h"
#include "document/security/security_handler.h"
#include "model/objects.h"

namespace vantrel::document::security {

// The 32 bytes that pad a password (and that the user entry encrypts).
extern const std::uint8_t PASSWORD_PADDING[32];

// Key derivation shared by the two handlers below; exposed for tests.
struct StandardKeyParams {
  std::int64_t r = 0;
  std::size_t key_len = 0;  // file key length in bytes
  std::string_view o;
  std::string_view u;
  std::uint32_t p = 0;
  std::string_view docid;
  bool add_metadata_marker = false;  // revision 4 with EncryptMetadata false
};

// Algorithm 2: the candidate file key for `password` (its first 32 bytes).
std::string compute_encryption_key(const StandardKeyParams& k, std::string_view password);
// Algorithms 4 and 5: the U value (32 bytes for r 2, 16 bytes for r >= 3).
std::string compute_u_value(const StandardKeyParams& k, std::string_view key);
// The key when the U value it gives matches /U, else nothing.
std::optional<std::string> verify_encryption_key(const StandardKeyParams& k, std::string key);
std::optional<std::string> authenticate_user_password(const StandardKeyParams& k, std::string_view password);
// Algorithm 7: recovers the user password from /O and checks it. Under
// revision 3 and later a key shorter than 16 bytes is tried both ways of
// hashing the owner key: over all 16 digest bytes, then over the key's bytes.
std::optional<std::string> authenticate_owner_password(const StandardKeyParams& k, std::string_view password);
// Algorithm 1: the key for one object (RC4: file key + 5 bytes, at most 16;
// AES: all 16 bytes of the digest with "sAlT").
std::string object_key(std::string_view file_key, std::uint32_t objid, std::uint16_t genno, bool aes);

// V 1 or V 2 with R 2 or R 3: RC4 with a 40-bit file key under V 1, a 40- to
// 128-bit one (/Length) under V 2.
class PDFStandardSecurityHandlerV2 final : public PDFSecurityHandler {
 public:
  // Throws PdfError: dictionary errors, "Unsupported revision: R={}",
  // "Incorrect password".
  PDFStandardSecurityHandlerV2(const model::Dict& encrypt, std::span<const model::Bytes> doc_id,
                               std::string_view password);

  model::Bytes decrypt(std::uint32_t objid, std::uint16_t genno, std::string_view data,
                       const model::Dict* attrs) const override;

  const std::string& file_key() const noexcept { return key; }

 private:
  std::string key;
  std::int64_t r = 0;
  std::int64_t v = 0;
  std::int64_t length = 40;
  model::Bytes o;
  model::Bytes u;
  std::uint32_t p = 0;
  model::Bytes docid;
};

// V 4 with R 4: crypt filters for strings (StrF) and streams (StmF).
class PDFStandardSecurityHandlerV4 final : public PDFSecurityHandler {
 public:
  // Throws PdfError: "V4 handler requires R=4, got R={}", dictionary errors,
  // crypt filter errors, "Incorrect password" (never when both filters are
  // Identity: the key is then empty unless the password is right).
  PDFStandardSecurityHandlerV4(const model::Dict& encrypt, std::span<const model::Bytes> doc_id,
                               std::string_view password);

  model::Bytes decrypt(std::uint32_t objid, std::uint16_t genno, std::string_view data,
                       const model::Dict* attrs) const override;

  static CryptMethod resolve_crypt_method(const model::Dict& cf, std::string_view name) {
    return security::resolve_crypt_method(cf, name);
  }
  const std::string& file_key() const noexcept { return key; }

 protected:
  model::Bytes decrypt_under(std::string_view filter, std::uint32_t objid, std::uint16_t genno,
                             std::string_view data, const model::Dict& attrs) const override;

 private:
  model::Bytes apply(CryptMethod method, std::uint32_t objid, std::uint16_t genno, std::string_view data) const;

  std::string key;
  std::int64_t r = 4;
  model::Bytes o;
  model::Bytes u;
  std::uint32_t p = 0;
  model::Bytes docid;
  model::Dict cf;  // the crypt filters that streams may name
  CryptMethod strf = CryptMethod::Identity;
  CryptMethod stmf = CryptMethod::Identity;
  bool encrypt_metadata = true;
};

}  // namespace vantrel::document::security
