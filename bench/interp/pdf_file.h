// The benchmarks' generated documents: numbered object bodies written in
// number order, a classic cross-reference table and a trailer naming
// object 1 as the catalog.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace vantrel::interp::bench {

inline std::string pdf_file(const std::map<std::uint32_t, std::string>& objs) {
  std::string out = "%PDF-1.7\n";
  std::map<std::uint32_t, std::size_t> offsets;
  for (const auto& [n, body] : objs) {
    offsets[n] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::uint32_t size = objs.rbegin()->first + 1;
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::uint32_t n = 1; n < size; ++n) {
    auto it = offsets.find(n);
    std::snprintf(line, sizeof line, it == offsets.end() ? "0000000000 00000 f \n" : "%010zu 00000 n \n",
                  it == offsets.end() ? std::size_t{0} : it->second);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return out;
}

}  // namespace vantrel::interp::bench
