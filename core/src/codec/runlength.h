// The RunLengthDecode filter. Lenient: a literal run cut short is passed
// over, a repeat without its byte ends the data. Never throws PdfError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "error/input_limits.h"

namespace vantrel::codec::runlength {

// Length byte n: 0..127 copies the next n + 1 bytes (when that many follow;
// otherwise only n itself is passed over), 129..255 repeats the next byte
// 257 - n times, 128 ends the data. The output is cut at `max_output` bytes,
// so a run bomb never grows past it.
std::string rldecode(std::string_view data, std::size_t max_output = limits::kMaxDecodedStream);

}  // namespace vantrel::codec::runlength
