#include "document/security/standard_handler.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "document/security/aes.h"
#include "document/security/arcfour.h"
#include "document/security/digest.h"
#include "document/security/encrypt_dict.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "utils/text.h"

namespace vantrel::document::security {

const std::uint8_t PASSWORD_PADDING[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                           0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                           0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

using digest::Algorithm;

std::string_view padding_view(std::size_t n = 32) {
  return {reinterpret_cast<const char*>(PASSWORD_PADDING), n};
}

std::array<std::uint8_t, 16> md5(std::initializer_list<std::string_view> parts) {
  std::array<std::uint8_t, 16> h{};
  digest::hash(Algorithm::MD5, std::span<const std::string_view>(parts.begin(), parts.size()), h.data());
  return h;
}

std::string_view view(const std::uint8_t* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

// A key length the ciphers can take; anything else authenticates nothing.
bool usable_key_len(std::size_t n) { return n >= 1 && n <= 16; }

// RC4 of `data` under `key` with every key byte XORed with `x`.
std::string rc4_xored(std::string_view key, std::uint8_t x, std::string_view data) {
  std::string k(key);
  for (char& c : k) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ x);
  return Arcfour(k).process(data);
}

void check_entry_size(const char* name, const model::Bytes& v) {
  if (v.size() > limits::kMaxEncryptPasswordEntry)
    throw PdfError::encryption(std::string(name) + " value too long: " + std::to_string(v.size()) +
                               " bytes, at most " + std::to_string(limits::kMaxEncryptPasswordEntry));
}

model::Bytes first_id(std::span<const model::Bytes> doc_id) {
  return doc_id.empty() ? model::Bytes() : doc_id.front();
}

std::optional<std::string> user_or_owner(const StandardKeyParams& k, std::string_view password) {
  if (auto key = authenticate_user_password(k, password)) return key;
  return authenticate_owner_password(k, password);
}

// The standard has these revisions take the password in PDFDocEncoding, yet
// callers hand over UTF-8 text and some writers store those very bytes: they
// go first, so that such files keep their keys, and the PDFDocEncoding form
// of the text is the second try.
std::optional<std::string> try_password(const StandardKeyParams& k, std::string_view password) {
  if (auto key = user_or_owner(k, password)) return key;
  const std::optional<std::string> doc = utils::encode_pdf_doc(password);
  if (doc && *doc != password) return user_or_owner(k, *doc);
  return std::nullopt;
}

std::string authenticate(const StandardKeyParams& k, std::string_view password) {
  if (auto key = try_password(k, password)) return std::move(*key);
  throw PdfError::encryption("Incorrect password");
}

std::string decrypt_rc4(std::string_view file_key, std::uint32_t objid, std::uint16_t genno,
                        std::string_view data) {
  return Arcfour(object_key(file_key, objid, genno, false)).process(data);
}

}  // namespace

std::string compute_encryption_key(const StandardKeyParams& k, std::string_view password) {
  const std::size_t n = std::min<std::size_t>(k.key_len, 16);
  password = password.substr(0, std::min<std::size_t>(password.size(), 32));
  const std::uint8_t p_le[4] = {static_cast<std::uint8_t>(k.p), static_cast<std::uint8_t>(k.p >> 8),
                                static_cast<std::uint8_t>(k.p >> 16), static_cast<std::uint8_t>(k.p >> 24)};
  static const char kNoMetadata[4] = {'\xFF', '\xFF', '\xFF', '\xFF'};
  const std::string_view parts[] = {password,
                                    padding_view(32 - password.size()),
                                    k.o,
                                    view(p_le, 4),
                                    k.docid,
                                    k.add_metadata_marker ? std::string_view(kNoMetadata, 4) : std::string_view()};
  std::array<std::uint8_t, 16> h{};
  digest::hash(Algorithm::MD5, parts, h.data());
  if (k.r >= 3) {
    for (int i = 0; i < 50; ++i) h = md5({view(h.data(), n)});
  }
  return std::string(view(h.data(), n));
}

std::string compute_u_value(const StandardKeyParams& k, std::string_view key) {
  if (k.r == 2) return Arcfour(key).process(padding_view());
  const auto h = md5({padding_view(), k.docid});
  std::string x = Arcfour(key).process(view(h.data(), 16));
  for (std::uint8_t i = 1; i <= 19; ++i) x = rc4_xored(key, i, x);
  return x;
}

std::optional<std::string> verify_encryption_key(const StandardKeyParams& k, std::string key) {
  if (!usable_key_len(key.size())) return std::nullopt;
  const std::string u = compute_u_value(k, key);
  const bool match = k.r == 2 ? k.u == u : k.u.size() >= 16 && k.u.substr(0, 16) == u;
  if (!match) return std::nullopt;
  return key;
}

std::optional<std::string> authenticate_user_password(const StandardKeyParams& k, std::string_view password) {
  if (!usable_key_len(k.key_len)) return std::nullopt;
  return verify_encryption_key(k, compute_encryption_key(k, password));
}

std::optional<std::string> authenticate_owner_password(const StandardKeyParams& k, std::string_view password) {
  if (!usable_key_len(k.key_len)) return std::nullopt;
  password = password.substr(0, std::min<std::size_t>(password.size(), 32));
  const auto first = md5({password, padding_view(32 - password.size())});
  if (k.r < 3) return authenticate_user_password(k, Arcfour(view(first.data(), k.key_len)).process(k.o));
  // The 50 rounds hash all 16 bytes of the digest; writers of keys shorter
  // than 16 bytes often hash only the key's bytes, and pdftotext, qpdf and
  // mutool accept that, so it is the second try.
  for (std::size_t round_len : {std::size_t{16}, k.key_len}) {
    auto h = first;
    for (int i = 0; i < 50; ++i) h = md5({view(h.data(), round_len)});
    const std::string_view key = view(h.data(), k.key_len);
    std::string x(k.o);
    for (int i = 19; i >= 0; --i) x = rc4_xored(key, static_cast<std::uint8_t>(i), x);
    if (auto found = authenticate_user_password(k, x)) return found;
    if (k.key_len == 16) break;
  }
  return std::nullopt;
}

std::string object_key(std::string_view file_key, std::uint32_t objid, std::uint16_t genno, bool aes) {
  // The file key is at most 16 bytes; 16 + 5 + 4 fit on the stack.
  std::array<char, 32> buf{};
  const std::size_t kl = std::min<std::size_t>(file_key.size(), 16);
  std::memcpy(buf.data(), file_key.data(), kl);
  std::size_t n = kl;
  buf[n++] = static_cast<char>(objid & 0xFF);
  buf[n++] = static_cast<char>((objid >> 8) & 0xFF);
  buf[n++] = static_cast<char>((objid >> 16) & 0xFF);
  buf[n++] = static_cast<char>(genno & 0xFF);
  buf[n++] = static_cast<char>(genno >> 8);
  if (aes) {
    std::memcpy(buf.data() + n, "sAlT", 4);
    n += 4;
  }
  const auto h = md5({std::string_view(buf.data(), n)});
  return std::string(view(h.data(), aes ? 16 : std::min<std::size_t>(kl + 5, 16)));
}

// ---- revisions 2 and 3 ----------------------------------------------------

PDFStandardSecurityHandlerV2::PDFStandardSecurityHandlerV2(const model::Dict& encrypt,
                                                           std::span<const model::Bytes> doc_id,
                                                           std::string_view password) {
  r = get_int(encrypt, "R");
  v = get_int_default(encrypt, "V", 0);
  length = std::min<std::int64_t>(get_int_default(encrypt, "Length", 40), 128);
  o = get_bytes(encrypt, "O");
  u = get_bytes(encrypt, "U");
  p = get_uint32(encrypt, "P");
  if (r != 2 && r != 3) throw PdfError::encryption("Unsupported revision: R=" + std::to_string(r));
  check_entry_size("O", o);
  check_entry_size("U", u);
  docid = first_id(doc_id);
  StandardKeyParams k;
  k.r = r;
  // /V 1 means a 40-bit key whatever the revision, /V 2 the key /Length
  // gives; without either, revision 2 keeps to 40 bits. A /Length below 8
  // (or negative) leaves no key byte; such a key length authenticates no
  // password rather than reaching the ciphers.
  const bool from_length = v == 2 || (v != 1 && r != 2);
  k.key_len = !from_length ? 5 : (length >= 8 ? static_cast<std::size_t>(length / 8) : 0);
  k.o = o;
  k.u = u;
  k.p = p;
  k.docid = docid;
  key = authenticate(k, password);
}

model::Bytes PDFStandardSecurityHandlerV2::decrypt(std::uint32_t objid, std::uint16_t genno,
                                                   std::string_view data, const model::Dict*) const {
  return decrypt_rc4(key, objid, genno, data);
}

// ---- revision 4 -------------------------------------------------------------

PDFStandardSecurityHandlerV4::PDFStandardSecurityHandlerV4(const model::Dict& encrypt,
                                                           std::span<const model::Bytes> doc_id,
                                                           std::string_view password) {
  r = get_int(encrypt, "R");
  if (r != 4) throw PdfError::encryption("V4 handler requires R=4, got R=" + std::to_string(r));
  o = get_bytes(encrypt, "O");
  u = get_bytes(encrypt, "U");
  p = get_uint32(encrypt, "P");
  check_entry_size("O", o);
  check_entry_size("U", u);
  const std::string str_name = get_name_default(encrypt, "StrF", "Identity");
  const std::string stm_name = get_name_default(encrypt, "StmF", "Identity");
  cf = get_dict(encrypt, "CF").value_or(model::Dict{});
  strf = resolve_crypt_method(cf, str_name);
  stmf = resolve_crypt_method(cf, stm_name);
  encrypt_metadata = get_bool_default(encrypt, "EncryptMetadata", true);
  docid = first_id(doc_id);
  StandardKeyParams k;
  k.r = r;
  k.key_len = 16;
  k.o = o;
  k.u = u;
  k.p = p;
  k.docid = docid;
  k.add_metadata_marker = !encrypt_metadata;
  if (strf == CryptMethod::Identity && stmf == CryptMethod::Identity) {
    // Strings and streams are stored in the clear (only embedded files,
    // under /EFF, would need the key), so the document opens whatever the
    // password; a right one still yields the key.
    key = try_password(k, password).value_or(std::string());
    return;
  }
  key = authenticate(k, password);
}

model::Bytes PDFStandardSecurityHandlerV4::decrypt(std::uint32_t objid, std::uint16_t genno,
                                                   std::string_view data, const model::Dict* attrs) const {
  if (!encrypt_metadata && is_metadata_stream(attrs)) return model::Bytes(data);
  return apply(attrs != nullptr ? stmf : strf, objid, genno, data);
}

model::Bytes PDFStandardSecurityHandlerV4::decrypt_under(std::string_view filter, std::uint32_t objid,
                                                         std::uint16_t genno, std::string_view data,
                                                         const model::Dict& attrs) const {
  if (!encrypt_metadata && is_metadata_stream(&attrs)) return model::Bytes(data);
  return apply(resolve_crypt_method(cf, filter), objid, genno, data);
}

model::Bytes PDFStandardSecurityHandlerV4::apply(CryptMethod method, std::uint32_t objid, std::uint16_t genno,
                                                 std::string_view data) const {
  // No key: the document opened without the right password because /StmF
  // and /StrF store everything in the clear, yet a stream names a filter
  // that needs one.
  const bool keyed = method == CryptMethod::V2 || method == CryptMethod::AESV2;
  if (keyed && key.empty()) throw PdfError::encryption("Incorrect password");
  switch (method) {
    case CryptMethod::V2:
      return decrypt_rc4(key, objid, genno, data);
    case CryptMethod::AESV2:
      if (data.size() < 16) return model::Bytes(data);
      return aes::decrypt_with_iv(object_key(key, objid, genno, true), data);
    case CryptMethod::Identity:
    case CryptMethod::AESV3:
      break;
  }
  return model::Bytes(data);
}

}  // namespace vantrel::document::security
