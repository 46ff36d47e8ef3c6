// A font built from its dictionary (PDF syntax at the start of the input)
// and a ToUnicode CMap (the rest), then asked about every code the rest
// splits into.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"
#include "font/pdf_font.h"
#include "model/objects.h"
#include "parser/pdf_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  parser::PDFParser parser(input);
  model::Dict font_dict;
  try {
    model::PDFObject obj = parser.parse_object();
    if (!obj.is_dict()) return 0;
    font_dict = std::move(obj.as_dict());
  } catch (const PdfError&) {
    return 0;
  }
  const std::string_view rest = parser.remaining();
  bool is_type0 = false;
  if (auto it = font_dict.find("Subtype"); it != font_dict.end())
    if (const auto* n = it->second.if_name()) is_type0 = *n == "Type0";
  auto font = font::PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, rest, std::nullopt, is_type0, "F1", nullptr);
  const auto codes = font.decode(rest.substr(0, 4096));
  for (std::uint32_t cid : codes) {
    (void)font.to_unichr(cid);
    (void)font.char_width(cid);
    (void)font.char_disp(cid);
  }
  (void)font.fontname();
  return 0;
}
