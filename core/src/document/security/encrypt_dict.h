// Reading entries of an encryption dictionary. Values are taken as they
// stand: a reference is a value of the wrong kind. Required entries throw
// PdfError; optional ones treat a malformed value as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/objects.h"

namespace vantrel::document::security {

// "Missing {key} in /Encrypt" when absent, TypeError(int, ...) for any
// non-integer (a real such as 4.0 included).
std::int64_t get_int(const model::Dict& encrypt, std::string_view key);
// get_int keeping the low 32 bits (two's complement): -4 gives 4294967292.
std::uint32_t get_uint32(const model::Dict& encrypt, std::string_view key);
std::int64_t get_int_default(const model::Dict& encrypt, std::string_view key, std::int64_t def);
bool get_bool_default(const model::Dict& encrypt, std::string_view key, bool def);
std::string get_name_default(const model::Dict& encrypt, std::string_view key, std::string_view def);
// A copy of the dictionary, or nothing when absent or not a dictionary.
std::optional<model::Dict> get_dict(const model::Dict& encrypt, std::string_view key);
// The string's raw bytes; "Missing {key} in /Encrypt" or TypeError(string, ...).
model::Bytes get_bytes(const model::Dict& encrypt, std::string_view key);

}  // namespace vantrel::document::security
