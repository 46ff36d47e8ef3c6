// RC4 (ARCFOUR). Encryption and decryption are the same operation; the state
// carries over between process() calls, so data may arrive in pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::document::security {

class Arcfour {
 public:
  // Throws PdfError InvalidArgument "RC4 key must be 1-256 bytes".
  explicit Arcfour(std::string_view key);

  std::string process(std::string_view data);
  // In-place form: out may equal in.
  void process(const std::uint8_t* in, std::uint8_t* out, std::size_t n) noexcept;

 private:
  std::array<std::uint8_t, 256> state;
  std::uint8_t i = 0;
  std::uint8_t j = 0;
};

}  // namespace vantrel::document::security
