// The one error type of the core. Every fallible core operation throws it;
// callers that the rules let skip or fall back catch it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace vantrel {

// Declaration order is part of the contract (the Python layer maps on it).
enum class ErrorKind : std::uint8_t {
  TokenError,
  UnexpectedEof,
  UnknownGlyph,
  InvalidUnicode,
  TypeError,
  KeyError,
  Io,
  ObjectNotFound,
  NoValidXRef,
  SyntaxError,
  NoPageLabels,
  NotInitialized,
  DecodeError,
  InvalidArgument,
  SaslPrepError,
  CMapNotFound,
  DestinationNotFound,
  EncryptionError,
  // Memory ran out on a thread that carries failures as values (a pool
  // worker, a stream's producer); the caller's side raises it as
  // out-of-memory, never as a damaged file.
  OutOfMemory,
};

class PdfError : public std::exception {
 public:
  // Named constructors, one per variant.
  static PdfError token(std::size_t pos, std::string msg);
  static PdfError unexpected_eof();
  static PdfError unknown_glyph(std::string name);
  static PdfError invalid_unicode(std::uint32_t cp);
  static PdfError type_error(const char* expected, const char* got);
  static PdfError key_error(std::string key);
  static PdfError io(int errno_value);  // description from strerror
  static PdfError io(std::string description);
  static PdfError object_not_found(std::uint32_t objid);
  // The same with the reason the object cannot be read (kept in `text`).
  static PdfError object_not_found(std::uint32_t objid, std::string why);
  // An object that is there but does not parse: the kind of an object not
  // found (callers treat both alike), the message saying which it is.
  static PdfError object_unparsed(std::uint32_t objid, std::string why);
  static PdfError no_valid_xref();
  static PdfError syntax(std::string msg);
  static PdfError no_page_labels();
  static PdfError not_initialized();
  static PdfError decode(std::string msg);
  static PdfError invalid_argument(std::string msg);
  static PdfError saslprep(std::string msg);
  static PdfError cmap_not_found(std::string name);
  static PdfError destination_not_found(std::string name);
  static PdfError encryption(std::string msg);
  // Builds without allocating: it is made where memory has run out.
  static PdfError out_of_memory() noexcept;

  ErrorKind kind() const noexcept { return kind_; }
  // The display text, e.g. "invalid token at position 12: invalid number".
  const char* what() const noexcept override { return display_.c_str(); }
  const std::string& display() const noexcept { return display_; }

  // Variant fields. `text` holds the message / name / key of the variants
  // that carry one; `number` the position, code point, object number or errno.
  const std::string& text() const noexcept { return text_; }
  std::uint64_t number() const noexcept { return number_; }
  const char* expected() const noexcept { return expected_; }
  const char* got() const noexcept { return got_; }

 private:
  PdfError(ErrorKind k, std::string text, std::uint64_t number, std::string display);

  ErrorKind kind_;
  std::string text_;
  std::uint64_t number_ = 0;
  const char* expected_ = "";
  const char* got_ = "";
  std::string display_;
};

}  // namespace vantrel
