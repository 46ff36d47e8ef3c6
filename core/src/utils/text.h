// Small text helpers shared by the converters, the document layer and the
// Python module: PDF text-string decoding, XML/HTML escaping, NUL removal,
// shortening for display, the XML box format and page-label numbering.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel::utils {

// PDFDocEncoding: one code point per byte value.
const std::array<char32_t, 256>& pdf_doc_encoding() noexcept;

// The PDFDocEncoding bytes of UTF-8 text, one per character, or nothing
// when a character has no byte there (or the text is ill-formed).
std::optional<std::string> encode_pdf_doc(std::string_view text);

// UTF-16BE after an FE FF mark (a trailing odd byte dropped, unpaired
// surrogates as U+FFFD); otherwise byte by byte through PDFDocEncoding, an
// undefined byte giving U+0000. The result is always valid UTF-8.
std::string decode_text(std::string_view data);

// Escapes & < > " ' for XML and HTML; returns the argument itself when none
// of them occurs.
std::string enc(std::string text);
// Appends the escaped text to `out` (the converters build a whole template
// instance in one buffer before writing it).
void append_enc(std::string& out, std::string_view text);

// The text without its U+0000 characters.
std::string make_compat_str(std::string_view text);

// Shortens to about `size` characters (scalar values, not bytes) for display.
std::string shorten_str(std::string_view s, std::size_t size);

// "x0,y0,x1,y1" with three decimals each.
std::string bbox2str(double x0, double y0, double x1, double y1);
void append_bbox2str(std::string& out, double x0, double y0, double x1, double y1);

// Bijective base-26 lower-case letters; throws InvalidArgument below 1.
std::string format_int_alpha(std::uint64_t value);

// Lower-case roman numerals; throws InvalidArgument outside 1..3999.
std::string format_int_roman(std::uint64_t value);

// The UTF-8 sequence at s[i]: its length and whether it is a whole, valid
// character; for an ill-formed one, the length of its maximal ill-formed
// prefix (at least 1), which one U+FFFD replaces.
std::pair<std::size_t, bool> utf8_sequence(std::string_view s, std::size_t i);

// Whether the bytes are well-formed UTF-8.
bool valid_utf8(std::string_view s);

// The bytes as UTF-8, each maximal ill-formed subsequence replaced by one
// U+FFFD.
std::string utf8_lossy(std::string_view s);

// Appends the UTF-8 form of a scalar value (surrogates and values past
// U+10FFFF become U+FFFD).
void append_utf8(std::string& out, char32_t cp);

// The code point at s[i], advancing i past it; an ill-formed sequence gives
// U+FFFD and advances one byte only.
char32_t next_code_point(std::string_view s, std::size_t& i);

// Appends byte b read as Latin-1, i.e. as the code point of the same value:
// PDF names and bare words keep every byte this way.
inline void append_latin1(std::string& out, unsigned char b) {
  if (b < 0x80) {
    out.push_back(static_cast<char>(b));
  } else {
    out.push_back(static_cast<char>(0xC0 | (b >> 6)));
    out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
  }
}

}  // namespace vantrel::utils
