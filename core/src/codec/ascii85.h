// The ASCII85Decode and ASCIIHexDecode filters. Both are lenient: bytes
// outside their alphabets are skipped, end markers stop them quietly, and
// incomplete final groups are padded. Neither throws PdfError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "error/input_limits.h"

namespace vantrel::codec::ascii85 {

// Skips a leading "<~", stops at the first "~" after it, keeps "!".."u",
// expands "z" to five "!" wherever it stands, and decodes groups of five
// modulo 2^32; a final group of k characters gives k - 1 bytes. The output
// is cut at `max_output` bytes.
std::string ascii85decode(std::string_view data, std::size_t max_output = limits::kMaxDecodedStream);

// Pairs hexadecimal digits into bytes up to the first ">", skipping every
// other byte; a lone final digit is the high nibble of a last byte. The
// output is cut at `max_output` bytes.
std::string asciihexdecode(std::string_view data, std::size_t max_output = limits::kMaxDecodedStream);

}  // namespace vantrel::codec::ascii85
