// First byte: the EarlyChange value (0 or 1); the rest is the coded data.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codec/lzw.h"
#include "error/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    (void)vantrel::codec::lzw::lzwdecode_with_earlychange(input, data[0] & 1, std::size_t{1} << 24);
  } catch (const vantrel::PdfError&) {
  }
  return 0;
}
