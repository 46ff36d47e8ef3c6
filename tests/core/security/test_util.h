/*
 * Hex encoding and decoding for the byte strings in the test vectors.
 */
#pragma once

#include <string>
#include <string_view>

namespace testutil {

inline std::string unhex(std::string_view h) {
  std::string out;
  // Maps '0' to '9', and letters in either case, to their digit values.
  auto v = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  // The loop needs a full pair, so an odd final character is ignored.
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(v(h[i]) * 16 + v(h[i + 1]));
  return out;
}

inline std::string hex(std::string_view b) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    // The high nibble goes first, giving lowercase big-endian pairs.
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

}  // namespace testutil
