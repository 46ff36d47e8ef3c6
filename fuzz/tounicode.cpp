#include <cstddef>
#include <cstdint>
#include <string_view>

#include "error/input_limits.h"
#include "font/embedded_cmap.h"
#include "font/tounicode.h"

// Both readers of CMap programs: a ToUnicode map and an embedded CMap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto map = vantrel::font::parse_tounicode_cmap(text);
  (void)map;
  std::size_t budget = vantrel::limits::kMaxCidRangeEntries;
  auto cmap = vantrel::font::parse_embedded_cmap(text, budget);
  std::uint32_t cid = 0;
  for (auto d = cmap.map.decode(text.substr(0, 256)); d.next(cid);) {
  }
  return 0;
}
