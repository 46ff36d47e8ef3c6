// Re-framing embedded JBIG2 segments as a file, as image export does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error/error.h"
#include "image/jbig2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel::image;
  try {
    Jbig2StreamReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto segments = reader.get_segments();
    std::string out;
    Jbig2StreamWriter(out).write_file(segments, true);
  } catch (const vantrel::PdfError&) {
  }
  return 0;
}
