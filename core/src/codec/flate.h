// Inflate (zlib, RFC 1950) with a size limit checked piece by piece, so that
// a stream that inflates far beyond the limit is refused, or cut, without
// producing its whole output.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::codec {

// Inflates `data`, reading the output in pieces of at most 8192 bytes.
// With a limit: once the total after a piece exceeds it, throws
// PdfError::decode("decoded data exceeds expected size (total > limit)").
// Without one: the output is cut at limits::kMaxDecodedStream.
// A damaged stream throws PdfError::decode("FlateDecode error: {zlib's text}");
// input that merely ends early yields what was inflated, and bytes after the
// end of the stream are ignored.
std::string flate_decode_limited(std::string_view data, std::optional<std::size_t> limit);

// Throws PdfError::decode("decoded data exceeds expected size (len > limit)")
// when a limit is given and `len` exceeds it.
void enforce_max_len(std::size_t len, std::optional<std::size_t> limit);

}  // namespace vantrel::codec
