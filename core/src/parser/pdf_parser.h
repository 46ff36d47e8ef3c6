// PDFParser: reads PDF objects (numbers, booleans, names, strings, arrays,
// dictionaries, null and "n g R" references) from lexer tokens. It knows no
// "obj" headers, streams or cross-reference sections: the document store
// reads those and places a parser on the bytes in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/objects.h"
#include "model/shared_bytes.h"
#include "parser/lexer.h"
#include "parser/ps_token.h"

namespace vantrel::parser {

class PDFParser {
 public:
  // Reads the caller's bytes without copying; they must outlive the parser.
  explicit PDFParser(std::string_view borrowed) noexcept : base_(borrowed) {}
  explicit PDFParser(std::string&&) = delete;  // would borrow a dying temporary
  // Holds a shared buffer (no copy).
  explicit PDFParser(model::SharedBytes shared) noexcept : base_(std::move(shared)) {}
  // Over a private copy of the bytes.
  static PDFParser from_bytes(std::string_view bytes);

  // The next object. Throws PdfError: UnexpectedEof where an object, element,
  // key or value is missing; the lexer's error unchanged; TokenError at the
  // lexer's position for a keyword that starts no object ("unexpected
  // keyword: {}"), a key that is not a name ("expected name as dict key"), a
  // pushed-back Array or Dict token ("unexpected compound token"), and for
  // containers nested deeper than limits::kMaxNesting. Tokens consumed by a
  // failed call are gone; a lexer error that leaves the lexer's position
  // unmoved is met again by the next call.
  model::PDFObject parse_object();

  // The next token taken is `token` (last pushed, first taken).
  void push_back(PSToken token) { lookahead_.emplace_back(0, std::move(token)); }
  // The input from the lexer's position to the end; tokens waiting on the
  // lookahead are not given back.
  std::string_view remaining() const noexcept { return base_.remaining(); }
  // The lexer's position, past any tokens waiting on the lookahead.
  std::size_t tell() const noexcept { return base_.tell(); }
  // Moves the lexer to `pos` and drops the lookahead.
  void seek(std::size_t pos) noexcept {
    base_.set_pos(pos);
    lookahead_.clear();
  }
  // The lexer itself, for readers that mix objects with bare tokens; it
  // knows nothing of tokens waiting on the lookahead.
  PSBaseParser& lexer() noexcept { return base_; }
  const PSBaseParser& lexer() const noexcept { return base_; }

 private:
  // The last token pushed back, else the lexer's next token; nullopt at the end.
  // (Lexer tokens come with their offsets, which the parser does not use;
  // keeping the lexer's type avoids moving each token once more.)
  std::optional<PositionedToken> take();
  // Like take(), but a lexer error counts as no token.
  std::optional<PositionedToken> take_quietly();
  // A number already taken (an Int, or a real beyond 64 bits): "n g R"
  // becomes a reference, or null when n or g does not fit; else the number
  // with the tokens read ahead pushed back in input order.
  model::PDFObject finish_number(PSToken number);

  PSBaseParser base_;
  std::vector<PositionedToken> lookahead_;
};

}  // namespace vantrel::parser
