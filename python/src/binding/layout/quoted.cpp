#include "binding/layout/quoted.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

namespace vantrel::py {

namespace {

bool needs_escape(UChar32 c) {
  // A plain space is kept even though it is in Zs.
  if (c == 0x20) return false;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:       // Cc
    case U_FORMAT_CHAR:        // Cf
    case U_SURROGATE:          // Cs
    case U_PRIVATE_USE_CHAR:   // Co
    case U_UNASSIGNED:         // Cn
    case U_LINE_SEPARATOR:     // Zl
    case U_PARAGRAPH_SEPARATOR:  // Zp
    case U_SPACE_SEPARATOR:    // Zs
      return true;
    default:
      break;
  }
  return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int32_t>(s.size());
  std::int32_t i = 0;
  while (i < n) {
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) c = 0xFFFD;  // texts are valid UTF-8; be safe anyway
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (needs_escape(c)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(s.data() + start, static_cast<std::size_t>(i - start));
    }
  }
  out += '"';
}

}  // namespace vantrel::py
