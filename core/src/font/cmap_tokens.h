// The tokens of a CMap program (a ToUnicode stream or an embedded CMap), as
// PostScript reads them: white space and line breaks only separate tokens,
// so an entry, an array or a string may continue over any number of lines.
// Only what the CMap readers need is told apart; the PostScript is not run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::font {

enum class CMapTokenKind : std::uint8_t {
  HexString,      // <...>: text is what stands between the brackets
  LiteralString,  // (...): text is what stands between the outer parentheses, escapes unread
  Name,           // /name: text is the name without its slash
  Word,           // any other run of regular characters (numbers and operators)
  ArrayOpen,      // [
  ArrayClose,     // ]
  Other,          // << >> { } and a stray ) or >
};

struct CMapToken {
  CMapTokenKind kind = CMapTokenKind::Other;
  std::string_view text;
};

class CMapTokenizer {
 public:
  explicit CMapTokenizer(std::string_view data) noexcept : data_(data) {}

  // The next token, skipping white space and comments; false at the end.
  // A string without its closing bracket runs to the end of the data.
  bool next(CMapToken& token) noexcept;

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// The bytes of a string token: hex digits in pairs, white space between them
// ignored, a lone last digit followed by 0 (any other character fails), or a
// literal string with its escapes read. The bytes are appended to `out`.
bool string_token_bytes(const CMapToken& token, std::string& out);

// A string token's bytes read as one big-endian number; nothing when the
// string cannot be read, is empty, or its value does not fit in 32 bits.
std::optional<std::uint32_t> string_token_value(const CMapToken& token);

// A word that is an unsigned decimal number fitting in 32 bits.
std::optional<std::uint32_t> word_value(std::string_view word) noexcept;

}  // namespace vantrel::font
