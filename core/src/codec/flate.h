// Inflate (zlib, RFC 1950): the one zlib loop of the core. The output is cut
// at a cap checked while inflating, so a stream that inflates far beyond it
// never produces its whole output. Damaged data fail, or, as an option, give
// what a byte-by-byte recovery finds before the damage.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "error/input_limits.h"

namespace vantrel::codec {

// What inflate_zlib does when zlib reports the data damaged.
enum class FlateDamage {
  Fail,     // nullopt
  Recover,  // feed the inflater one input byte per call from the start and
            // keep everything produced before the first error
};

// Inflates zlib data (header required) in one pass, cut at `max_out`. Data
// that end before the deflate stream does give the bytes produced so far;
// bytes after its end are ignored.
std::optional<std::string> inflate_zlib(std::string_view in, std::size_t max_out = limits::kMaxDecodedStream,
                                        FlateDamage damage = FlateDamage::Fail);

// The byte-by-byte recovery alone (a 4096-byte output window per input byte).
std::string decompress_corrupted(std::string_view in, std::size_t max_out = limits::kMaxDecodedStream);

// Inflates `data` for the image decoders, checking a limit every 8192 bytes.
// With a limit: once the total after a piece exceeds it, throws
// PdfError::decode("decoded data exceeds expected size (total > limit)").
// Without one: the output is cut at limits::kMaxDecodedStream.
// A damaged stream throws PdfError::decode("FlateDecode error: {zlib's text}").
std::string flate_decode_limited(std::string_view data, std::optional<std::size_t> limit);

// Throws PdfError::decode("decoded data exceeds expected size (len > limit)")
// when a limit is given and `len` exceeds it.
void enforce_max_len(std::size_t len, std::optional<std::size_t> limit);

}  // namespace vantrel::codec
