// The LZWDecode filter: LZW codes packed most significant bit first, 8-bit
// symbols (clear 256, end of data 257, first free entry 258), 9 to 12 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error/input_limits.h"

namespace vantrel::codec::lzw {

// Decodes `data`. `early_change` 0 grows the code width only when the next
// table entry no longer fits; any other value grows it one code early (the
// TIFF switch, the filter's default). Decoding stops at the end-of-data code,
// at the end of the input or at the first invalid code, and also once
// `max_output` bytes are produced (the output is cut there): nothing beyond
// the cap is ever built. Never throws PdfError.
std::string lzwdecode_with_earlychange(std::string_view data, std::int32_t early_change,
                                       std::size_t max_output = limits::kMaxDecodedStream);

// lzwdecode_with_earlychange with early change 1.
std::string lzwdecode(std::string_view data, std::size_t max_output = limits::kMaxDecodedStream);

}  // namespace vantrel::codec::lzw
