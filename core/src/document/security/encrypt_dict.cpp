/*
 * Reads typed entries of an encryption dictionary through one lookup helper. The required getters
 * throw through missing when a key is absent and leave type errors to the object's as_ accessors.
 * The _default getters return the given default when the entry is absent or of another kind.
 */
#include "document/security/encrypt_dict.h"

#include "error/error.h"

namespace vantrel::document::security {
namespace {

const model::PDFObject* find(const model::Dict& d, std::string_view key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : &it->second;
}

// Being noreturn lets the callers dereference the found pointer right after the null check.
[[noreturn]] void missing(std::string_view key) {
  throw PdfError::encryption("Missing " + std::string(key) + " in /Encrypt");
}

}  // namespace

std::int64_t get_int(const model::Dict& encrypt, std::string_view key) {
  const model::PDFObject* v = find(encrypt, key);
  if (v == nullptr) missing(key);
  return v->as_int();
}

std::uint32_t get_uint32(const model::Dict& encrypt, std::string_view key) {
  // Going through uint64_t keeps the conversion defined for negative values; larger values lose
  // their high bits, so 2^32+5 gives 5.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(get_int(encrypt, key)));
}

std::int64_t get_int_default(const model::Dict& encrypt, std::string_view key, std::int64_t def) {
  const model::PDFObject* v = find(encrypt, key);
  // Unlike get_int, a value of another kind, a real included, yields def instead of an error.
  return v != nullptr && v->is_int() ? v->as_int() : def;
}

bool get_bool_default(const model::Dict& encrypt, std::string_view key, bool def) {
  const model::PDFObject* v = find(encrypt, key);
  return v != nullptr && v->is_bool() ? v->as_bool() : def;
}

std::string get_name_default(const model::Dict& encrypt, std::string_view key, std::string_view def) {
  const model::PDFObject* v = find(encrypt, key);
  if (v != nullptr) {
    if (const std::string* n = v->if_name()) return *n;
  }
  return std::string(def);
}

std::optional<model::Dict> get_dict(const model::Dict& encrypt, std::string_view key) {
  const model::PDFObject* v = find(encrypt, key);
  if (v != nullptr) {
    // The optional holds its own copy, so it stays valid independently of encrypt.
    if (const model::Dict* d = v->if_dict()) return *d;
  }
  return std::nullopt;
}

model::Bytes get_bytes(const model::Dict& encrypt, std::string_view key) {
  const model::PDFObject* v = find(encrypt, key);
  if (v == nullptr) missing(key);
  return v->as_string();
}

}  // namespace vantrel::document::security
