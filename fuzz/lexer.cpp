// Every token of arbitrary bytes; a call that neither fails nor moves on
// would loop forever in every reader, so it is reported at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "error/error.h"
#include "parser/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  vantrel::parser::PSBaseParser lexer(input);
  for (;;) {
    const std::size_t before = lexer.tell();
    try {
      auto token = lexer.next_token();
      if (!token) break;
      if (lexer.tell() <= before || token->first >= size) std::abort();
    } catch (const vantrel::PdfError&) {
      // The documented recovery of the callers: step over the bad byte.
      if (lexer.tell() <= before) lexer.set_pos(before + 1);
    }
  }
  return 0;
}
