/*
 * Runs the CFF built-in encoding reader over arbitrary bytes and discards the map.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "font/cff_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto map = vantrel::font::read_cff_builtin_encoding(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)map;
  return 0;
}
