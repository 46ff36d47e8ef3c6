// Group 4 coded data to a packed bi-level image: one bit per pixel, first
// pixel in the most significant bit, each line padded to whole bytes, lines
// back to back. By default set bits are white pixels; `reversed` sets black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/ccitt_g4.h"
#include "error/input_limits.h"

namespace vantrel::codec {

// The CCITTFaxDecode parameters; declared for callers, not read here.
struct CcittParams {
  std::int64_t k = 0;
  std::int64_t columns = 1728;
  bool encoded_byte_align = false;
  bool black_is_1 = false;
};

class CCITTFaxDecoder {
 public:
  CCITTFaxDecoder(std::size_t width, bool bytealign, bool reversed,
                  std::size_t max_output = limits::kMaxDecodedStream);

  // Decodes `data` and packs every completed line. Once a line no longer
  // fits in `max_output` bytes, it and everything after it are dropped.
  void feedbytes(std::string_view data);
  // Packs one line of pixel values (any non-zero value is a set bit).
  void output_line(std::uint64_t y, const std::vector<std::int8_t>& bits);
  // Everything packed so far; the decoder goes on.
  std::string close() const { return buf_; }

  CCITTG4Parser& parser() { return parser_; }

 private:
  CCITTG4Parser parser_;
  bool reversed_;
  std::string buf_;
  std::size_t max_output_;
  bool full_ = false;
};

}  // namespace vantrel::codec
