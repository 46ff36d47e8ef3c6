// Bytes 0-1: the width (16 bits); byte 2: flags (byte alignment, reversed);
// then the coded data.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codec/ccitt_fax.h"
#include "error/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t width = (std::size_t{data[0]} << 8) | data[1];
  try {
    vantrel::codec::CCITTFaxDecoder decoder(width, data[2] & 1, data[2] & 2, std::size_t{1} << 24);
    decoder.feedbytes(std::string_view(reinterpret_cast<const char*>(data + 3), size - 3));
    (void)decoder.close();
  } catch (const vantrel::PdfError&) {
  }
  return 0;
}
