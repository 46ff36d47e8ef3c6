// Small in-memory PDFs for the page tests: numbered object bodies, a classic
// cross-reference table and a trailer whose /Root is object 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "document/document.h"

namespace vantrel::document::pages_test {

// Objects are written in ascending number order because std::map iterates sorted, each with
// generation 0, and max tracks the highest number so the table covers every slot.
inline std::string make_pdf(const std::map<std::uint32_t, std::string>& objects, bool with_xref = true) {
  std::string out = "%PDF-1.7\n";
  std::map<std::uint32_t, std::size_t> offsets;
  std::uint32_t max = 0;
  for (const auto& [num, body] : objects) {
    // The offset is taken before the "N 0 obj" header, since that header is where a
    // cross-reference entry must point.
    offsets[num] = out.size();
    out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    max = std::max(max, num);
  }
  // Without a table the trailer carries neither /Size nor startxref.
  if (!with_xref) return out + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
  const std::size_t xref_at = out.size();
  // One subsection from 0 with max+1 entries, where entry 0 is the free head with generation
  // 65535. For objects {1, 2, 5} this writes "0 6", and entries 3 and 4 come out free.
  out += "xref\n0 " + std::to_string(max + 1) + "\n0000000000 65535 f \n";
  // Each entry is 20 bytes, so 32 leaves room for the terminator.
  char line[32];
  for (std::uint32_t n = 1; n <= max; ++n) {
    auto it = offsets.find(n);
    if (it == offsets.end())
      std::snprintf(line, sizeof line, "0000000000 00000 f \n");
    else
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
    out += line;
  }
  // startxref gives the offset of the "xref" keyword, recorded before the table was appended.
  out += "trailer\n<< /Size " + std::to_string(max + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref_at) +
         "\n%%EOF\n";
  return out;
}

inline std::shared_ptr<PDFDocument> open(std::string_view bytes, std::size_t cache = 1024) {
  return PDFDocument::new_with_cache(bytes, "", cache);
}

inline std::shared_ptr<PDFDocument> open_objects(const std::map<std::uint32_t, std::string>& objects) {
  return open(make_pdf(objects));
}

// A stream object body with its /Length.
inline std::string stream_body(std::string_view data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + std::string(data) + "\nendstream";
}

// A document of `n` pages under one /Pages node (the pages are objects 3..).
inline std::string many_pages_pdf(std::uint32_t n) {
  std::map<std::uint32_t, std::string> objs;
  std::string kids;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Pages carry no box of their own, so each inherits node 2's 612 by 792 media box.
    objs[3 + i] = "<< /Type /Page /Parent 2 0 R >>";
    kids += std::to_string(3 + i) + " 0 R ";
  }
  objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objs[2] = "<< /Type /Pages /MediaBox [0 0 612 792] /Count " + std::to_string(n) + " /Kids [" + kids + "] >>";
  return make_pdf(objs);
}

inline std::string read_file(const std::string& path) {
  // Binary mode keeps fixture bytes free of newline translation.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string fixture(std::string_view name) {
  return read_file(std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/pages/" + std::string(name));
}

}  // namespace vantrel::document::pages_test
