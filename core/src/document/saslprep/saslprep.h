// SASLprep (the stringprep profile for user names and passwords), used to
// prepare revision 6 passwords before hashing.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::document::saslprep {

// Maps (drops "mapped to nothing", non-ASCII spaces to U+0020), normalises
// to NFKC, then checks the bidirectional rules and prohibited output (and
// unassigned code points when asked). Throws PdfError SaslPrepError
// "failed bidirectional check" or "failed prohibited character check".
std::string saslprep(std::string_view data, bool prohibit_unassigned_code_points);

// Characters with bidirectional property R or AL.
bool in_table_d1(char32_t cp) noexcept;

}  // namespace vantrel::document::saslprep
