// What a crypt filter of the encryption dictionary does to strings or streams.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/objects.h"

namespace vantrel::document::security {

enum class CryptMethod : std::uint8_t {
  Identity,  // no encryption
  V2,        // RC4 with a per-object key
  AESV2,     // AES-128-CBC with a per-object key
  AESV3,     // AES-256-CBC with the file key (revisions 5 and 6 only)
};

// The method of filter `name` in the crypt filter dictionary `cf`. "Identity"
// never consults cf. Throws PdfError EncryptionError "Crypt filter '{}' not
// found in CF" or "Unknown crypt filter method: {}".
CryptMethod resolve_crypt_method(const model::Dict& cf, std::string_view name);

// True for a stream dictionary whose /Type is the name Metadata.
bool is_metadata_stream(const model::Dict* attrs) noexcept;

}  // namespace vantrel::document::security
