// Bytes 0-3: columns (16 bits), colors, bits per component, then the data.
// Both predictor modes and the TIFF predictor see the same input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codec/predictor.h"
#include "error/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel::codec;
  if (size < 4) return 0;
  const std::uint64_t columns = (std::uint64_t{data[0]} << 8) | data[1];
  const std::uint64_t colors = data[2];
  const std::uint64_t bpc = data[3];
  const std::string_view input(reinterpret_cast<const char*>(data + 4), size - 4);
  for (PredictorMode mode : {PredictorMode::Strict, PredictorMode::Lenient}) {
    try {
      (void)apply_png_predictor(input, columns, colors, bpc, mode, std::size_t{1} << 24);
    } catch (const vantrel::PdfError&) {
    }
  }
  try {
    (void)apply_tiff_predictor(colors, columns, input);
  } catch (const vantrel::PdfError&) {
  }
  return 0;
}
