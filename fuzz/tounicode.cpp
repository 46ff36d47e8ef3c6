#include <cstddef>
#include <cstdint>
#include <string_view>

#include "font/tounicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto map = vantrel::font::parse_tounicode_cmap(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)map;
  return 0;
}
