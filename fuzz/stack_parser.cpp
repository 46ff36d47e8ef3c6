// Whole PostScript values from arbitrary bytes, copied and compared as the
// Python layer does with each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "error/error.h"
#include "parser/stack_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto parser = vantrel::parser::PSStackParser::from_bytes(input);
  // Each value starts at its own token, so there are at most size + 1 calls.
  for (std::size_t step = 0; step <= size + 1; ++step) {
    try {
      auto value = parser.next_object();
      if (!value) return 0;
      if (value->first >= size) std::abort();
      vantrel::parser::PSToken copy = value->second;
      (void)(copy == value->second);
    } catch (const vantrel::PdfError&) {
      return 0;
    }
  }
  std::abort();  // no end reached
}
