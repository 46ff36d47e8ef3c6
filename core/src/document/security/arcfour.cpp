#include "document/security/arcfour.h"

#include <utility>

#include "error/error.h"

namespace vantrel::document::security {

Arcfour::Arcfour(std::string_view key) {
  if (key.empty() || key.size() > 256) throw PdfError::invalid_argument("RC4 key must be 1-256 bytes");
  for (int k = 0; k < 256; ++k) state[k] = static_cast<std::uint8_t>(k);
  std::uint8_t jj = 0;
  const std::size_t n = key.size();
  // A running key index instead of k % n: the division dominated short keys.
  for (std::size_t k = 0, ki = 0; k < 256; ++k) {
    jj = static_cast<std::uint8_t>(jj + state[k] + static_cast<std::uint8_t>(key[ki]));
    std::swap(state[k], state[jj]);
    if (++ki == n) ki = 0;
  }
}

void Arcfour::process(const std::uint8_t* in, std::uint8_t* out, std::size_t n) noexcept {
  // Local copies of the indices keep them in registers across the loop.
  std::uint8_t x = i, y = j;
  std::uint8_t* s = state.data();
  for (std::size_t k = 0; k < n; ++k) {
    x = static_cast<std::uint8_t>(x + 1);
    const std::uint8_t sx = s[x];
    y = static_cast<std::uint8_t>(y + sx);
    const std::uint8_t sy = s[y];
    s[x] = sy;
    s[y] = sx;
    out[k] = in[k] ^ s[static_cast<std::uint8_t>(sx + sy)];
  }
  i = x;
  j = y;
}

std::string Arcfour::process(std::string_view data) {
  std::string out(data.size(), '\0');
  process(reinterpret_cast<const std::uint8_t*>(data.data()), reinterpret_cast<std::uint8_t*>(out.data()),
          data.size());
  return out;
}

}  // namespace vantrel::document::security
