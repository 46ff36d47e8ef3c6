// Small byte-level helpers shared by the document's readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "model/objects.h"
#include "utils/char_class.h"

namespace vantrel::document::detail {

// PDF's white space (NUL, tab, LF, FF, CR, space; not the vertical tab), the
// lexer's byte class: what the parts of object headers, classic tables and
// trailers, and a stream's dictionary and its keyword, are separated by.
inline bool is_white(char c) noexcept { return utils::chars::is(c, utils::chars::kWhite); }

inline std::size_t skip_white(std::string_view s, std::size_t pos) noexcept {
  while (pos < s.size() && is_white(s[pos])) ++pos;
  return pos;
}

// White space other than the ends of lines (space, tab, form feed and NUL):
// the blanks that may stand on the line of the keyword "stream" before its
// end.
inline bool is_line_blank(char c) noexcept { return is_white(c) && c != '\r' && c != '\n'; }

// Those blanks and the ends of lines: what may stand between stream data
// and "endstream" or "endobj".
inline bool is_blank_or_eol(char c) noexcept { return is_line_blank(c) || c == '\r' || c == '\n'; }

inline std::size_t skip_blanks_and_eols(std::string_view s, std::size_t pos) noexcept {
  while (pos < s.size() && is_blank_or_eol(s[pos])) ++pos;
  return pos;
}

// Moves past PDF white space and comments ("%" to the end of its line): a
// cross-reference offset a few bytes early, at the line break before an
// object or a table, or into blank padding, still finds what it names.
// Stops after `max_bytes` skipped bytes, where the reading then fails.
std::size_t skip_white_and_comments(std::string_view s, std::size_t pos, std::size_t max_bytes = SIZE_MAX) noexcept;

inline bool starts_with_at(std::string_view s, std::size_t pos, std::string_view word) noexcept {
  return pos <= s.size() && s.substr(pos).starts_with(word);
}

// First occurrence of `needle` in `hay`, or npos.
std::size_t find_bytes(std::string_view hay, std::string_view needle) noexcept;

// Parses one PDF object from the start of `in`; `consumed` receives the
// bytes read up to the parser's position. Throws the parser's PdfError.
model::PDFObject parse_one(std::string_view in, std::size_t* consumed = nullptr);

// The trailer dictionary at `pos` (after optional white space), or empty.
// A syntax error late in it (a key without a value, a bad string, a stray
// word) keeps the entries before the error, so that the /Root before it is
// not lost.
model::Dict trailer_at(std::string_view d, std::size_t pos);

// `bytes` as text, invalid UTF-8 replaced by U+FFFD, quoted and escaped
// ("\"", "\\", "\n", "\r", "\t", "\0", other controls as "\u{..}").
std::string quoted_lossy(std::string_view bytes);

}  // namespace vantrel::document::detail

namespace vantrel::document {

// Reads an optional "-" and a run of ASCII digits. Returns the value and the
// bytes consumed (sign included). Throws PdfError SyntaxError "expected
// number" without digits and "invalid number" beyond signed 64 bits.
std::pair<std::int64_t, std::size_t> read_number(std::string_view bytes);

}  // namespace vantrel::document
