// One-shot message digests from libcrypto. The algorithm objects are fetched
// once per process and never freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::document::security::digest {

enum class Algorithm : std::uint8_t { MD5, SHA256, SHA384, SHA512 };

std::size_t size(Algorithm a) noexcept;  // 16, 32, 48, 64

// Digest of the concatenation of `parts` written to `out` (size(a) bytes).
void hash(Algorithm a, std::span<const std::string_view> parts, std::uint8_t* out);
std::string hash(Algorithm a, std::span<const std::string_view> parts);

}  // namespace vantrel::document::security::digest
