// PDF objects from arbitrary bytes until the end, stepping over errors the
// way the document's readers do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "error/error.h"
#include "model/objects.h"
#include "parser/pdf_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  vantrel::parser::PDFParser parser(input);
  for (std::size_t step = 0; step <= 2 * size + 2; ++step) {
    const std::size_t before = parser.tell();
    try {
      vantrel::model::PDFObject obj = parser.parse_object();
      vantrel::model::PDFObject copy = obj;
      (void)(copy == obj);
    } catch (const vantrel::PdfError&) {
      if (parser.tell() >= size) return 0;
      if (parser.tell() <= before) parser.seek(before + 1);
    }
  }
  std::abort();  // no end reached
}
