#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error/error.h"
#include "font/cmap_json.h"

// The JSON layer of the CMap data files (the files are installed, but their
// names reach the loader from PDF files and a damaged install must not crash).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.append(vantrel::font::kJsonPadding, '\0');
  const std::string_view json(text.data(), size);
  try {
    const vantrel::font::CMapJson doc = vantrel::font::CMapJson::parse(json, "fuzz");
    try {
      (void)doc.to_cmap("Fuzz-V");
    } catch (const vantrel::PdfError&) {
    }
    for (bool vertical : {false, true}) {
      try {
        (void)doc.to_unicode_map("Fuzz", vertical);
      } catch (const vantrel::PdfError&) {
      }
    }
  } catch (const vantrel::PdfError&) {
  }
  return 0;
}
