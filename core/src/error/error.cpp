/*
 * Builds each kind of PdfError through one private constructor that stores the kind, the variant's
 * text, a number and the display string that what() returns. Each named constructor formats its
 * display text with fmt or by concatenation, and fills text and number as its variant needs.
 * Variants with nothing to carry leave text empty and number 0. Only type_error sets the expected
 * and got fields after construction.
 */
#include "error/error.h"

#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace vantrel {

// Every field is taken by value and moved in. expected_ and got_ keep their empty defaults here.
PdfError::PdfError(ErrorKind k, std::string text, std::uint64_t number, std::string display)
    : kind_(k), text_(std::move(text)), number_(number), display_(std::move(display)) {}

// The display is formatted before msg is moved into the call, because the order in which arguments
// are evaluated is unspecified. Formatting inside the call could read a moved-from msg.
PdfError PdfError::token(std::size_t pos, std::string msg) {
  std::string d = fmt::format("invalid token at position {}: {}", pos, msg);
  return PdfError(ErrorKind::TokenError, std::move(msg), pos, std::move(d));
}
PdfError PdfError::unexpected_eof() {
  return PdfError(ErrorKind::UnexpectedEof, {}, 0, "unexpected end of input");
}
PdfError PdfError::unknown_glyph(std::string name) {
  std::string d = "unknown glyph name: " + name;
  return PdfError(ErrorKind::UnknownGlyph, std::move(name), 0, std::move(d));
}
// The code point goes into number. The display is hex with a 0x prefix: cp 0x110000 gives "invalid
// unicode codepoint: 0x110000".
PdfError PdfError::invalid_unicode(std::uint32_t cp) {
  return PdfError(ErrorKind::InvalidUnicode, {}, cp, fmt::format("invalid unicode codepoint: {:#x}", cp));
}
// expected_ and got_ hold the caller's pointers, not copies. The strings passed must therefore
// live as long as the error does.
PdfError PdfError::type_error(const char* expected, const char* got) {
  PdfError e(ErrorKind::TypeError, {}, 0, fmt::format("type error: expected {}, got {}", expected, got));
  e.expected_ = expected;
  e.got_ = got;
  return e;
}
PdfError PdfError::key_error(std::string key) {
  std::string d = "key not found: " + key;
  return PdfError(ErrorKind::KeyError, std::move(key), 0, std::move(d));
}
// The strerror text is copied into desc at once, and the errno value is kept in number: errno 2
// gives number 2.
PdfError PdfError::io(int errno_value) {
  std::string desc = std::strerror(errno_value);
  std::string d = "io error: " + desc;
  return PdfError(ErrorKind::Io, std::move(desc), static_cast<std::uint64_t>(errno_value), std::move(d));
}
PdfError PdfError::io(std::string description) {
  std::string d = "io error: " + description;
  return PdfError(ErrorKind::Io, std::move(description), 0, std::move(d));
}
PdfError PdfError::object_not_found(std::uint32_t objid) {
  return PdfError(ErrorKind::ObjectNotFound, {}, objid, fmt::format("PDF object not found: {}", objid));
}
PdfError PdfError::object_not_found(std::uint32_t objid, std::string why) {
  std::string display = fmt::format("PDF object not found: {} ({})", objid, why);
  return PdfError(ErrorKind::ObjectNotFound, std::move(why), objid, std::move(display));
}
// The kind is that of a missing object; only the display's wording tells the two cases apart.
PdfError PdfError::object_unparsed(std::uint32_t objid, std::string why) {
  std::string display = fmt::format("PDF object {} cannot be parsed: {}", objid, why);
  return PdfError(ErrorKind::ObjectNotFound, std::move(why), objid, std::move(display));
}
PdfError PdfError::no_valid_xref() {
  return PdfError(ErrorKind::NoValidXRef, {}, 0, "no valid xref table found");
}
PdfError PdfError::syntax(std::string msg) {
  std::string d = "PDF syntax error: " + msg;
  return PdfError(ErrorKind::SyntaxError, std::move(msg), 0, std::move(d));
}
PdfError PdfError::no_page_labels() {
  return PdfError(ErrorKind::NoPageLabels, {}, 0, "document has no page labels");
}
PdfError PdfError::not_initialized() {
  return PdfError(ErrorKind::NotInitialized, {}, 0, "PDF document not initialized");
}
PdfError PdfError::decode(std::string msg) {
  std::string d = "decode error: " + msg;
  return PdfError(ErrorKind::DecodeError, std::move(msg), 0, std::move(d));
}
PdfError PdfError::invalid_argument(std::string msg) {
  std::string d = "invalid argument: " + msg;
  return PdfError(ErrorKind::InvalidArgument, std::move(msg), 0, std::move(d));
}
PdfError PdfError::saslprep(std::string msg) {
  std::string d = "SASLprep: " + msg;
  return PdfError(ErrorKind::SaslPrepError, std::move(msg), 0, std::move(d));
}
PdfError PdfError::cmap_not_found(std::string name) {
  std::string d = "CMap not found: " + name;
  return PdfError(ErrorKind::CMapNotFound, std::move(name), 0, std::move(d));
}
PdfError PdfError::destination_not_found(std::string name) {
  std::string d = "named destination not found: " + name;
  return PdfError(ErrorKind::DestinationNotFound, std::move(name), 0, std::move(d));
}
// Kind OutOfMemory, with empty text and number 0.
PdfError PdfError::out_of_memory() noexcept {
  // Both texts fit the strings' inline buffers, so nothing is allocated.
  return PdfError(ErrorKind::OutOfMemory, {}, 0, "out of memory");
}
PdfError PdfError::encryption(std::string msg) {
  std::string d = "encryption error: " + msg;
  return PdfError(ErrorKind::EncryptionError, std::move(msg), 0, std::move(d));
}

}  // namespace vantrel
