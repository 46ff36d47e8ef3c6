// PSBaseParser: cuts PostScript/PDF token syntax into tokens (numbers,
// booleans, names, strings, bracket delimiters and bare words). The object
// parsers (PDFParser, PSStackParser) pull their tokens from here. Content
// streams have a lexer of their own (interp/content_lexer.h), and Type 1
// clear text, ToUnicode CMaps and the document's scans and repairs small
// readers of their own; all of them classify bytes through the one table
// of utils/char_class.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/shared_bytes.h"
#include "parser/keyword.h"
#include "parser/ps_token.h"

namespace vantrel::parser {

// The lexer's input: a view of bytes the caller keeps alive (Borrowed), or a
// reference-counted immutable buffer the lexer holds (Shared).
class PSData {
 public:
  enum class Form : std::uint8_t { Borrowed, Shared };

  PSData() = default;
  static PSData borrowed(std::string_view bytes) noexcept;
  static PSData shared(model::SharedBytes bytes) noexcept;

  Form form() const noexcept { return form_; }
  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::string_view view() const noexcept { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  Form form_ = Form::Borrowed;
  model::SharedBytes owner_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// A token with the offset of its first byte.
using PositionedToken = std::pair<std::size_t, PSToken>;

class PSBaseParser {
 public:
  // Reads the caller's bytes without copying; they must outlive the lexer.
  explicit PSBaseParser(std::string_view borrowed) noexcept : data_(PSData::borrowed(borrowed)) {}
  explicit PSBaseParser(std::string&&) = delete;  // would borrow a dying temporary
  // Holds a shared buffer (no copy).
  explicit PSBaseParser(model::SharedBytes shared) noexcept : data_(PSData::shared(std::move(shared))) {}
  // Over a private copy of the bytes.
  static PSBaseParser from_bytes(std::string_view bytes);

  // The next token and its start offset; nullopt at the end of the input.
  // Throws PdfError: UnexpectedEof inside a string, TokenError for a bad
  // number. After "invalid number" and after an unterminated hexadecimal
  // string the position stays at the token's start, so a caller that goes on
  // after an error must move past it itself, or it meets the same error again.
  std::optional<PositionedToken> next_token();

  std::size_t tell() const noexcept { return pos_; }
  // Start offset of the last token returned.
  std::size_t token_pos() const noexcept { return token_pos_; }
  // Moves to `pos` (no bound check: at or past the end, the next token is
  // the end of the input).
  void set_pos(std::size_t pos) noexcept {
    pos_ = pos;
    token_pos_ = pos;
  }
  // The input from the position to the end (empty past the end).
  std::string_view remaining() const noexcept;
  const PSData& data() const noexcept { return data_; }

 private:
  // Each reads the token at pos_ into `out` and advances pos_ past it.
  void read_literal_string(PSToken& out);
  void read_name(PSToken& out);
  void read_hex_string(PSToken& out);
  void read_number(PSToken& out);
  void read_keyword(PSToken& out);

  PSData data_;
  std::size_t pos_ = 0;
  std::size_t token_pos_ = 0;
};

}  // namespace vantrel::parser
