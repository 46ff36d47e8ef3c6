// The filter chain, read both ways: the input is a stream dictionary in PDF
// syntax (its /Filter and /DecodeParms pick the steps: Flate, LZW, the ASCII
// codecs, RunLength, predictors) followed by the raw stream data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/filter_chain.h"
#include "error/error.h"
#include "model/objects.h"
#include "parser/pdf_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  parser::PDFParser parser(input);
  model::Dict attrs;
  try {
    model::PDFObject obj = parser.parse_object();
    if (!obj.is_dict()) return 0;
    attrs = std::move(obj.as_dict());
  } catch (const PdfError&) {
    return 0;
  }
  std::string_view raw = parser.remaining();
  if (!raw.empty()) raw.remove_prefix(1);  // the end-of-line after the dictionary
  try {
    model::PDFStream stream(std::move(attrs), model::Bytes(raw));
    const codec::FilterList filters = codec::get_filters(stream);
    (void)codec::decode_flate_recovering(std::string(raw), stream.get("Filter"), stream.get("DecodeParms"));
    (void)codec::decode_stream_data_limited(stream, filters, std::size_t{1} << 24);
  } catch (const PdfError&) {
  }
  return 0;
}
