/*
 * Checks that each PdfError factory sets the error's kind and builds its display text, and that
 * the accessors return the fields a factory was given. The first test walks a table of factory
 * results and compares each one's kind and exact what() text. The second reads number, text,
 * expected, got and display off single errors.
 */
#include "error/error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

using namespace vantrel;

// Every variant, in declaration order, with its exact display text.
TEST(PdfError, DisplayTexts) {
  // One row per factory call: the error built, the kind it must report, and the full string what()
  // must return.
  struct Case {
    PdfError error;
    ErrorKind kind;
    const char* text;
  };
  const Case cases[] = {
      {PdfError::token(12, "invalid number"), ErrorKind::TokenError, "invalid token at position 12: invalid number"},
      {PdfError::token(0, ""), ErrorKind::TokenError, "invalid token at position 0: "},
      {PdfError::unexpected_eof(), ErrorKind::UnexpectedEof, "unexpected end of input"},
      {PdfError::unknown_glyph("a.b"), ErrorKind::UnknownGlyph, "unknown glyph name: a.b"},
      {PdfError::invalid_unicode(255), ErrorKind::InvalidUnicode, "invalid unicode codepoint: 0xff"},
      {PdfError::invalid_unicode(0x110000), ErrorKind::InvalidUnicode, "invalid unicode codepoint: 0x110000"},
      {PdfError::type_error("number", "bool"), ErrorKind::TypeError, "type error: expected number, got bool"},
      {PdfError::key_error("Root"), ErrorKind::KeyError, "key not found: Root"},
      {PdfError::io("disk on fire"), ErrorKind::Io, "io error: disk on fire"},
      {PdfError::object_not_found(0), ErrorKind::ObjectNotFound, "PDF object not found: 0"},
      {PdfError::object_not_found(4294967295u), ErrorKind::ObjectNotFound, "PDF object not found: 4294967295"},
      {PdfError::no_valid_xref(), ErrorKind::NoValidXRef, "no valid xref table found"},
      {PdfError::syntax("bad"), ErrorKind::SyntaxError, "PDF syntax error: bad"},
      {PdfError::no_page_labels(), ErrorKind::NoPageLabels, "document has no page labels"},
      {PdfError::not_initialized(), ErrorKind::NotInitialized, "PDF document not initialized"},
      {PdfError::decode("x"), ErrorKind::DecodeError, "decode error: x"},
      {PdfError::invalid_argument("y"), ErrorKind::InvalidArgument, "invalid argument: y"},
      {PdfError::saslprep("prohibited"), ErrorKind::SaslPrepError, "SASLprep: prohibited"},
      {PdfError::cmap_not_found("UniGB-UCS2-H"), ErrorKind::CMapNotFound, "CMap not found: UniGB-UCS2-H"},
      {PdfError::destination_not_found("d"), ErrorKind::DestinationNotFound, "named destination not found: d"},
      {PdfError::encryption("z"), ErrorKind::EncryptionError, "encryption error: z"},
      {PdfError::out_of_memory(), ErrorKind::OutOfMemory, "out of memory"},
  };
  // The expected text is also the failure message, so a failed kind check names its row.
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind) << c.text;
    EXPECT_STREQ(c.error.what(), c.text);
  }
  // Pins one enumerator's number, so reordering ErrorKind fails here. Counted from zero over the
  // distinct kinds in the table above, EncryptionError is the eighteenth, which is 17.
  EXPECT_EQ(static_cast<int>(ErrorKind::EncryptionError), 17);
}

TEST(PdfError, Fields) {
  PdfError t = PdfError::token(7, "m");
  EXPECT_EQ(t.number(), 7u);
  EXPECT_EQ(t.text(), "m");
  PdfError ty = PdfError::type_error("int", "real");
  EXPECT_STREQ(ty.expected(), "int");
  EXPECT_STREQ(ty.got(), "real");
  // The errno overload takes its message from std::strerror, so the expected text is built the
  // same way rather than spelled out; the platform's wording then cannot break the test.
  PdfError io = PdfError::io(ENOENT);
  EXPECT_EQ(io.display(), std::string("io error: ") + std::strerror(ENOENT));
}
