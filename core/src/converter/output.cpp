/*
 * Integer formatting for the converters' templates, and removal of control bytes from text bodies.
 */
#include "converter/output.h"

#include <charconv>

namespace vantrel::converter {

void append_int(std::string& out, std::int64_t v) {
  // 24 bytes hold any 64-bit integer with its sign, so to_chars cannot run out of room.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string strip_control(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!is_stripped_control(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

}  // namespace vantrel::converter
