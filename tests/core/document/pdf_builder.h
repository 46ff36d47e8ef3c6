// Builds small PDF files in memory for the document tests: objects in number
// order, then a classic cross-reference table and trailer (or none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "document/document.h"

namespace vantrel::document::testing {

struct BuiltPdf {
  std::string bytes;
  std::map<std::uint32_t, std::size_t> offsets;  // object number -> header offset
  std::size_t xref_at = 0;
};

// `objects` maps numbers to bodies (what goes between "N 0 obj" and
// "endobj"). `trailer` is the trailer dictionary's inside; with `table`
// false, no table, trailer or startxref is written.
inline BuiltPdf build_pdf(const std::map<std::uint32_t, std::string>& objects, std::string_view trailer = "/Root 1 0 R",
                          bool table = true) {
  BuiltPdf out;
  out.bytes = "%PDF-1.7\n";
  std::uint32_t max = 0;
  for (const auto& [num, text] : objects) {
    out.offsets[num] = out.bytes.size();
    out.bytes += std::to_string(num) + " 0 obj\n" + text + "\nendobj\n";
    max = std::max(max, num);
  }
  if (!table) return out;
  out.xref_at = out.bytes.size();
  out.bytes += "xref\n0 " + std::to_string(max + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::uint32_t n = 1; n <= max; ++n) {
    auto it = out.offsets.find(n);
    if (it == out.offsets.end())
      std::snprintf(line, sizeof line, "0000000000 00000 f \n");
    else
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
    out.bytes += line;
  }
  out.bytes += "trailer\n<< /Size " + std::to_string(max + 1) + " " + std::string(trailer) + " >>\nstartxref\n" +
               std::to_string(out.xref_at) + "\n%%EOF\n";
  return out;
}

inline std::shared_ptr<PDFDocument> open_pdf(std::string_view bytes, std::size_t cache = 1024,
                                             std::string_view password = "") {
  return PDFDocument::new_with_cache(bytes, password, cache);
}

// A stream object body with a correct /Length.
inline std::string stream_body(std::string_view data, std::string_view extra = "") {
  return "<< /Length " + std::to_string(data.size()) + (extra.empty() ? "" : " ") + std::string(extra) +
         " >>\nstream\n" + std::string(data) + "\nendstream";
}

// zlib-compressed bytes.
std::string zlib_compress(std::string_view data);

// The bytes of a fixture under tests/fixtures/document.
std::string read_fixture(std::string_view name);

}  // namespace vantrel::document::testing
