// The quoted form of a text in the layout classes' reprs: between double
// quotes, with \" \\ \t \r \n \0 escapes and \u{hex} for characters that are
// not printable or that extend a grapheme.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::py {

void append_quoted(std::string& out, std::string_view utf8);

}  // namespace vantrel::py
