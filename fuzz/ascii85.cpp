/*
 * Passes arbitrary bytes to the ASCII85 decoder with 1 << 24 as its second argument, discarding
 * the result and any PdfError it throws.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codec/ascii85.h"
#include "error/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)vantrel::codec::ascii85::ascii85decode(std::string_view(reinterpret_cast<const char*>(data), size),
                                              std::size_t{1} << 24);
  } catch (const vantrel::PdfError&) {
  }
  return 0;
}
