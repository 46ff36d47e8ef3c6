#include "document/security/standard_handler_v5.h"

#include <algorithm>
#include <array>

#include "document/saslprep/saslprep.h"
#include "document/security/aes.h"
#include "document/security/digest.h"
#include "document/security/encrypt_dict.h"
#include "error/error.h"
#include "error/input_limits.h"

namespace vantrel::document::security {
namespace {

using digest::Algorithm;

void check_min_size(const char* name, const model::Bytes& v, std::size_t expected) {
  if (v.size() < expected)
    throw PdfError::encryption(std::string(name) + " value too short: " + std::to_string(v.size()) +
                               " bytes, expected " + std::to_string(expected));
}

void check_max_size(const char* name, const model::Bytes& v) {
  if (v.size() > limits::kMaxEncryptPasswordEntry)
    throw PdfError::encryption(std::string(name) + " value too long: " + std::to_string(v.size()) +
                               " bytes, at most " + std::to_string(limits::kMaxEncryptPasswordEntry));
}

// The file key from /OE or /UE. Only the first two blocks are decrypted: in
// CBC they decrypt the same whatever follows, and the key must be 32 bytes.
std::string unwrap_file_key(std::string_view intermediate, std::string_view wrapped) {
  static const char kZeroIv[16] = {};
  return aes::aes_cbc_decrypt(intermediate, std::string_view(kZeroIv, 16), wrapped.substr(0, 32));
}

}  // namespace

PDFStandardSecurityHandlerV5::PDFStandardSecurityHandlerV5(const model::Dict& encrypt, std::string_view password) {
  r = get_int(encrypt, "R");
  if (r != 5 && r != 6)
    throw PdfError::encryption("V5 handler requires R=5 or R=6, got R=" + std::to_string(r));
  const model::Bytes o = get_bytes(encrypt, "O");
  u = get_bytes(encrypt, "U");
  oe = get_bytes(encrypt, "OE");
  ue = get_bytes(encrypt, "UE");
  check_min_size("O", o, 48);
  check_min_size("U", u, 48);
  check_min_size("OE", oe, 32);
  check_min_size("UE", ue, 32);
  check_max_size("O", o);
  check_max_size("U", u);
  o_hash = o.substr(0, 32);
  o_validation_salt = o.substr(32, 8);
  o_key_salt = o.substr(40, 8);
  u_hash = u.substr(0, 32);
  u_validation_salt = u.substr(32, 8);
  u_key_salt = u.substr(40, 8);
  const std::string str_name = get_name_default(encrypt, "StrF", "Identity");
  const std::string stm_name = get_name_default(encrypt, "StmF", "Identity");
  cf = get_dict(encrypt, "CF").value_or(model::Dict{});
  strf = resolve_crypt_method(cf, str_name);
  stmf = resolve_crypt_method(cf, stm_name);
  encrypt_metadata = get_bool_default(encrypt, "EncryptMetadata", true);
  auto k = authenticate(password);
  if (!k) {
    // Strings and streams in the clear: the document opens whatever the
    // password (only embedded files, under /EFF, would need the key).
    if (strf == CryptMethod::Identity && stmf == CryptMethod::Identity) return;
    throw PdfError::encryption("Incorrect password");
  }
  key = std::move(*k);
}

std::string PDFStandardSecurityHandlerV5::normalize_password(std::int64_t r, std::string_view password) {
  std::string prepared;
  bool done = false;
  if (r == 6 && !password.empty()) {
    try {
      prepared = saslprep::saslprep(password, true);
      done = true;
    } catch (const PdfError&) {
      // Unpreparable passwords are hashed as given.
    }
  }
  if (!done) prepared = std::string(password);
  if (prepared.size() > 127) prepared.resize(127);
  return prepared;
}

std::string PDFStandardSecurityHandlerV5::r5_password(std::string_view password, std::string_view salt,
                                                      std::string_view extra) {
  const std::string_view parts[] = {password, salt, extra};
  return digest::hash(Algorithm::SHA256, parts);
}

std::string PDFStandardSecurityHandlerV5::r6_password(std::string_view password, std::string_view salt,
                                                      std::string_view extra) {
  std::array<std::uint8_t, 64> k{};
  std::size_t klen = 32;
  {
    const std::string_view parts[] = {password, salt, extra};
    digest::hash(Algorithm::SHA256, parts, k.data());
  }
  std::string d;
  for (std::size_t n = 1;; ++n) {
    const std::string_view kv(reinterpret_cast<const char*>(k.data()), klen);
    // K1 = P || K || X; D = K1 repeated 64 times (a multiple of 16 bytes).
    const std::size_t k1 = password.size() + klen + extra.size();
    d.resize(k1 * 64);
    for (std::size_t rep = 0; rep < 64; ++rep) {
      char* at = d.data() + rep * k1;
      at = std::copy(password.begin(), password.end(), at);
      at = std::copy(kv.begin(), kv.end(), at);
      std::copy(extra.begin(), extra.end(), at);
    }
    const std::string e = aes::aes_cbc_encrypt(kv.substr(0, 16), kv.substr(16, 16), d);
    unsigned sum = 0;
    for (std::size_t i = 0; i < 16; ++i) sum += static_cast<unsigned char>(e[i]) % 3;
    const Algorithm next = sum % 3 == 0 ? Algorithm::SHA256 : sum % 3 == 1 ? Algorithm::SHA384 : Algorithm::SHA512;
    const std::string_view ev(e);
    digest::hash(next, std::span<const std::string_view>(&ev, 1), k.data());
    klen = digest::size(next);
    const unsigned last = static_cast<unsigned char>(e.back());
    if (n >= 64 && last + 32 <= n) break;
  }
  return std::string(reinterpret_cast<const char*>(k.data()), 32);
}

std::string PDFStandardSecurityHandlerV5::password_hash(std::int64_t r, std::string_view password,
                                                        std::string_view salt, std::string_view extra) {
  return r == 6 ? r6_password(password, salt, extra) : r5_password(password, salt, extra);
}

std::optional<std::string> PDFStandardSecurityHandlerV5::authenticate(std::string_view password) const {
  const std::string pw = normalize_password(r, password);
  // The owner hashes take /U's 48 bytes of hash and salts, whatever padding
  // a writer put after them; all of a longer /U, which some readers hash,
  // is the second try, so that files written to match them keep opening.
  const std::string_view u48 = std::string_view(u).substr(0, 48);
  for (const std::string_view extra : {u48, std::string_view(u)}) {
    if (password_hash(r, pw, o_validation_salt, extra) == o_hash)
      return unwrap_file_key(password_hash(r, pw, o_key_salt, extra), oe);
    if (extra.size() == u.size()) break;
  }
  if (password_hash(r, pw, u_validation_salt, {}) == u_hash)
    return unwrap_file_key(password_hash(r, pw, u_key_salt, {}), ue);
  return std::nullopt;
}

model::Bytes PDFStandardSecurityHandlerV5::decrypt(std::uint32_t, std::uint16_t, std::string_view data,
                                                   const model::Dict* attrs) const {
  if (!encrypt_metadata && is_metadata_stream(attrs)) return model::Bytes(data);
  return apply(attrs != nullptr ? stmf : strf, data);
}

model::Bytes PDFStandardSecurityHandlerV5::decrypt_under(std::string_view filter, std::uint32_t, std::uint16_t,
                                                         std::string_view data, const model::Dict& attrs) const {
  if (!encrypt_metadata && is_metadata_stream(&attrs)) return model::Bytes(data);
  return apply(resolve_crypt_method(cf, filter), data);
}

model::Bytes PDFStandardSecurityHandlerV5::apply(CryptMethod method, std::string_view data) const {
  if (method != CryptMethod::AESV3) return model::Bytes(data);
  // No key: the document opened without the right password because /StmF
  // and /StrF store everything in the clear, yet a stream names a filter
  // that needs one.
  if (key.empty()) throw PdfError::encryption("Incorrect password");
  return aes::decrypt_with_iv(key, data);
}

}  // namespace vantrel::document::security
