// zlib inflation for the document's stream decoding: one pass over sound
// data, and a byte-by-byte recovery for damaged data. Both stop at an output
// cap, checked while inflating, and return what they produced up to it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "error/input_limits.h"

namespace vantrel::document {

// Inflates zlib data (RFC 1950, header required) in one pass. Data that end
// before the deflate stream does give the bytes produced so far; nullopt
// means the inflater reported an error (a damaged stream).
std::optional<std::string> inflate_zlib(std::string_view in,
                                        std::size_t max_out = limits::kMaxDecodedStream);

// Recovers what it can from damaged zlib data: feeds the inflater one input
// byte per call with a 4096-byte output window, and keeps everything
// produced before the first error or the end of the stream.
std::string decompress_corrupted(std::string_view in, std::size_t max_out = limits::kMaxDecodedStream);

}  // namespace vantrel::document
