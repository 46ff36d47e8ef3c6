// Byte 0: whether unassigned code points are refused; the rest as UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/saslprep/saslprep.h"
#include "error/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  try {
    (void)vantrel::document::saslprep::saslprep(
        std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), data[0] & 1);
  } catch (const vantrel::PdfError&) {
  }
  return 0;
}
