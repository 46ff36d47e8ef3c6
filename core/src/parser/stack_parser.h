// PSStackParser: assembles lexer tokens into whole PostScript values
// (arrays, procedures, dictionaries) and returns each finished top-level
// value with its offset. It executes nothing: other keywords are dropped.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "parser/lexer.h"
#include "parser/ps_token.h"

namespace vantrel::parser {

class PSStackParser {
 public:
  // Over a private copy of the bytes.
  static PSStackParser from_bytes(std::string_view bytes);

  // The next finished top-level value and the offset where it starts;
  // nullopt at the end of the input (containers still open are abandoned).
  // Throws the lexer's PdfError, leaving the parser's lists as they were; an
  // opening delimiter past limits::kMaxNesting open containers is dropped
  // and reported as TokenError at its offset.
  std::optional<PositionedToken> next_object();

 private:
  explicit PSStackParser(PSBaseParser base) : base_(std::move(base)) {}

  struct Context {
    std::size_t pos;    // offset of the opening delimiter
    const char* name;   // "array", "proc" or "dict"
    std::vector<PositionedToken> saved;  // the enclosing level's values
  };

  void push(std::size_t pos, PSToken token) { stack_.emplace_back(pos, std::move(token)); }
  void start_context(std::size_t pos, const char* name);
  // Closes the innermost container when it is a `name`: its opening offset
  // and its values. Otherwise nullopt and nothing changes.
  std::optional<std::pair<std::size_t, std::vector<PositionedToken>>> end_context(const char* name);

  PSBaseParser base_;
  std::vector<PositionedToken> stack_;
  std::vector<Context> context_;
  std::deque<PositionedToken> results_;
};

}  // namespace vantrel::parser
