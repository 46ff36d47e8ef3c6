/*
 * Turns crypt filter settings into decisions about how to decrypt. resolve_crypt_method maps a /CF
 * entry's /CFM name to a CryptMethod. own_crypt_filter reads a stream's /Filter and /DecodeParms
 * to find the crypt filter the stream names for itself. is_metadata_stream recognises metadata
 * streams from the dictionary exactly as written.
 */
#include "document/security/crypt_method.h"

#include <string>

#include "error/error.h"
#include "model/resolver.h"

namespace vantrel::document::security {

CryptMethod resolve_crypt_method(const model::Dict& cf, std::string_view name) {
  if (name == "Identity") return CryptMethod::Identity;
  auto it = cf.find(name);
  const model::Dict* filter = it == cf.end() ? nullptr : it->second.if_dict();
  if (filter == nullptr) throw PdfError::encryption("Crypt filter '" + std::string(name) + "' not found in CF");
  // A filter with no /CFM, or a /CFM that is not a name, counts as None and therefore as Identity.
  std::string_view method = "None";
  if (auto m = filter->find(std::string_view("CFM")); m != filter->end()) {
    if (const std::string* n = m->second.if_name()) method = *n;
  }
  if (method == "None") return CryptMethod::Identity;
  if (method == "V2") return CryptMethod::V2;
  if (method == "AESV2") return CryptMethod::AESV2;
  if (method == "AESV3") return CryptMethod::AESV3;
  throw PdfError::encryption("Unknown crypt filter method: " + std::string(method));
}

std::optional<std::string> own_crypt_filter(const model::Dict& attrs, const model::ValueResolver* resolver) {
  const model::ReadValue filter = model::read_entry(attrs, "Filter", resolver);
  model::ReadValue first;
  if (const model::Array* chain = filter.array(); chain && !chain->empty())
    first = model::read_element(*chain, 0, resolver);
  // A single /Filter name is used directly; otherwise the first element of a /Filter array is
  // used, so /Filter [/Crypt /FlateDecode] yields Crypt.
  const std::string* name = filter.name() ? filter.name() : first.name();
  if (name == nullptr || *name != "Crypt") return std::nullopt;
  // A single dictionary of parameters, or the first of an array of them,
  // goes with the first filter.
  const model::ReadValue parms = model::read_entry(attrs, "DecodeParms", resolver);
  model::ReadValue first_parms;
  if (const model::Array* all = parms.array(); all && !all->empty())
    first_parms = model::read_element(*all, 0, resolver);
  const model::Dict* own = parms.dict() ? parms.dict() : first_parms.dict();
  // A /Crypt filter without a parameter dictionary uses Identity, so the data are read as stored.
  if (own == nullptr) return std::string("Identity");
  const model::ReadValue named = model::read_entry(*own, "Name", resolver);
  // A /Name that is missing or is not a name also gives Identity.
  return std::string(named.name() ? std::string_view(*named.name()) : std::string_view("Identity"));
}

bool is_metadata_stream(const model::Dict* attrs) noexcept {
  if (attrs == nullptr) return false;
  // Read while the stream's object is being fetched and decrypted, where no
  // reference can be followed.
  const model::PDFObject* type = model::entry_as_written(*attrs, "Type");
  if (type == nullptr) return false;
  const std::string* n = type->if_name();
  return n != nullptr && *n == "Metadata";
}

}  // namespace vantrel::document::security
