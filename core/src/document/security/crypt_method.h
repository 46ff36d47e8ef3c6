// What a crypt filter of the encryption dictionary does to strings or streams.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/objects.h"
#include "model/resolver.h"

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

// The crypt filter a stream names for itself: when its first filter is
// /Crypt, the /Name of the parameters paired with that filter, "Identity"
// when they name none. Nothing when the first filter is another one (or
// none): the encryption dictionary's /StmF governs such a stream. The
// entries, the first elements and /Name are read through `resolver`; one
// that does not resolve reads as absent.
std::optional<std::string> own_crypt_filter(const model::Dict& attrs, const model::ValueResolver* resolver);

// True for a stream dictionary whose /Type is the name Metadata.
bool is_metadata_stream(const model::Dict* attrs) noexcept;

}  // namespace vantrel::document::security
