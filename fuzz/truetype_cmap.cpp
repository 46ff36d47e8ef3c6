#include <cstddef>
#include <cstdint>
#include <string_view>

#include "font/truetype_cmap.h"
#include "font/truetype_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto map = vantrel::font::create_unicode_map_from_ttf(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)map;
  } catch (const vantrel::font::TrueTypeFontError&) {
  }
  // a symbolic font's codes through the same program's cmap and post tables
  auto encoding = vantrel::font::read_truetype_builtin_encoding(
      std::string_view(reinterpret_cast<const char*>(data), size));
  (void)encoding;
  return 0;
}
