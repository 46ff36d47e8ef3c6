#include <cstddef>
#include <cstdint>
#include <string_view>

#include "font/truetype_cmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto map = vantrel::font::create_unicode_map_from_ttf(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)map;
  } catch (const vantrel::font::TrueTypeFontError&) {
  }
  return 0;
}
