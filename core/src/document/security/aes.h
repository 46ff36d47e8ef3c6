// AES-CBC without padding (libcrypto) and the removal of block padding.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::document::security::aes {

// AES-128 (16-byte key) or AES-256 (32-byte key). Throws PdfError
// InvalidArgument "AES IV must be 16 bytes", "AES key must be 16 or 32 bytes"
// or "AES data must be a multiple of 16 bytes", checked in that order.
std::string aes_cbc_decrypt(std::string_view key, std::string_view iv, std::string_view data);
// AES-128 only. Throws "AES-128 key must be 16 bytes", then the IV and data
// messages above.
std::string aes_cbc_encrypt(std::string_view key, std::string_view iv, std::string_view data);
// `data` without its trailing padding when that padding is valid (1..16
// bytes, each equal to the count, not longer than the data), else unchanged.
std::string_view unpad_aes(std::string_view data) noexcept;

// Data stored as a 16-byte IV followed by AES-CBC ciphertext, as strings and
// streams of the AES crypt filters are: shorter than 16 bytes comes back
// unchanged, exactly 16 gives nothing; otherwise the whole blocks after the
// IV are decrypted (a trailing partial block of a damaged file is dropped)
// and valid padding removed. `key` must be 16 or 32 bytes.
std::string decrypt_with_iv(std::string_view key, std::string_view data);

}  // namespace vantrel::document::security::aes
