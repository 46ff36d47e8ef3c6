/*
 * Feeds the same bytes to both CMap readers, then turns the embedded CMap alone into a decoder and
 * runs it over the input's first 256 bytes until it yields no further code.
 */
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "font/embedded_cmap.h"
#include "font/tounicode.h"

// Both readers of CMap programs: a ToUnicode map and an embedded CMap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto map = vantrel::font::parse_tounicode_cmap(text);
  (void)map;
  std::vector<vantrel::font::EmbeddedCMap> chain;
  chain.push_back(vantrel::font::parse_embedded_cmap(text));
  const auto cmap = vantrel::font::combine_embedded_cmaps(chain, std::nullopt);
  // A chain that combines to no map leaves nothing to decode.
  if (!cmap) return 0;
  std::uint32_t cid = 0;
  for (auto d = vantrel::font::CMapDecoder(cmap.get(), text.substr(0, 256)); d.next(cid);) {
  }
  return 0;
}
