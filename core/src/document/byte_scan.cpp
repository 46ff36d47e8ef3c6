/*
 * Byte-level helpers for reading PDF data. They parse the trailer dictionary at an offset, falling
 * back to its leading well-formed entries when the whole does not parse. They also search for
 * bytes, skip whitespace and comments within a byte limit, parse one object while reporting how
 * many bytes it used, and quote arbitrary bytes as readable text with escapes.
 */
#include "document/byte_scan.h"

#include <string.h>

#include <fmt/format.h>

#include "error/error.h"
#include "parser/pdf_parser.h"
#include "utils/char_class.h"
#include "utils/text.h"

namespace vantrel::document::detail {

namespace {

// The entries of the dictionary that `in` starts with, up to the first one
// that does not parse: a syntax error late in a trailer (a key without a
// value, a bad string, a stray word) must not lose the /Root before it.
model::Dict leading_entries(std::string_view in) {
  model::Dict out;
  parser::PDFParser p(in);
  try {
    std::optional<parser::PositionedToken> open = p.lexer().next_token();
    // Input that does not open with the dictionary start token gives an empty dictionary.
    if (!open || !open->second.is_keyword(parser::Keyword::DictStart)) return out;
    for (;;) {
      model::PDFObject key = p.parse_object();
      const std::string* name = key.if_name();
      // The first key that is not a name ends the scan.
      if (!name) break;
      model::PDFObject value = p.parse_object();
      // A repeated key keeps its later value.
      out.insert_or_assign(*name, std::move(value));
    }
  } catch (const PdfError&) {
  }
  // After a parse error the entries gathered so far are still returned.
  return out;
}

}  // namespace

model::Dict trailer_at(std::string_view d, std::size_t pos) {
  pos = detail::skip_white(d, pos);
  // Leading whitespace is skipped first; anything other than "<<" then gives an empty dictionary.
  if (!detail::starts_with_at(d, pos, "<<")) return {};
  try {
    model::PDFObject t = detail::parse_one(d.substr(pos));
    if (model::Dict* dict = std::get_if<model::Dict>(&t.value())) return std::move(*dict);
  } catch (const PdfError&) {
  }
  // This is reached both after a parse error and when the object parsed is not a dictionary.
  return leading_entries(d.substr(pos));
}


std::size_t find_bytes(std::string_view hay, std::string_view needle) noexcept {
  // An empty needle matches at 0.
  if (needle.empty()) return 0;
  const void* p = memmem(hay.data(), hay.size(), needle.data(), needle.size());
  return p ? static_cast<std::size_t>(static_cast<const char*>(p) - hay.data()) : std::string_view::npos;
}

std::size_t skip_white_and_comments(std::string_view s, std::size_t pos, std::size_t max_bytes) noexcept {
  if (pos >= s.size()) return pos;
  // The scan is cut to max_bytes after pos, and a comment running past the cut stops there.
  // Example: with pos 10 and max_bytes 4, the result is at most 14.
  if (s.size() - pos > max_bytes) s = s.substr(0, pos + max_bytes);
  while (pos < s.size()) {
    if (utils::chars::is(s[pos], utils::chars::kWhite)) {
      ++pos;
    } else if (s[pos] == '%') {
      while (pos < s.size() && s[pos] != '\r' && s[pos] != '\n') ++pos;
    } else {
      break;
    }
  }
  return pos;
}

model::PDFObject parse_one(std::string_view in, std::size_t* consumed) {
  parser::PDFParser p(in);
  model::PDFObject obj = p.parse_object();
  // The count of bytes the parser used is what remains of the input subtracted from its full size.
  if (consumed) *consumed = in.size() - p.remaining().size();
  return obj;
}

std::string quoted_lossy(std::string_view bytes) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto [n, whole] = utils::utf8_sequence(bytes, i);
    if (!whole) {
      // An incomplete or invalid sequence becomes one U+FFFD while its n bytes are skipped.
      out += "\xEF\xBF\xBD";
      i += n;
      continue;
    }
    if (n > 1) {
      // Whole multi-byte sequences are copied unescaped.
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    const char c = bytes[i++];
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        else
          out.push_back(c);
    }
  }
  out += '"';
  return out;
}

}  // namespace vantrel::document::detail
