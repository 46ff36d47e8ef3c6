/*
 * Checks the typed /Encrypt entry accessors against one sample dictionary whose entries carry
 * edge-case or mismatched types. Required lookups must throw a PdfError that names either the
 * missing key or the type mismatch. The *_default and get_dict lookups must return their fallback
 * when an entry is absent or has another type. A small helper turns each exception into its
 * message text, so every expectation compares plain strings.
 */
#include <gtest/gtest.h>

#include "document/security/encrypt_dict.h"
#include "error/error.h"

using namespace vantrel;
using namespace vantrel::document::security;
using model::Dict;
using model::PDFObject;

namespace {

// Each entry covers one accessor case. Rreal is a real where an int is wanted, and P is negative.
// Pbig is P's unsigned 32-bit value. StrF is a string where a name is wanted, and CF is an array
// where a dictionary is wanted. EncryptMetadata is an integer where a boolean is wanted, O is a
// reference, and U holds an embedded zero byte.
Dict sample() {
  return Dict{
      {"R", PDFObject(4)},
      {"Rreal", PDFObject(4.0)},
      {"P", PDFObject(-4)},
      {"Pbig", PDFObject(std::int64_t{4294967292})},
      {"Length", PDFObject(128.0)},
      {"StrF", PDFObject::string("StdCF")},
      {"StmF", PDFObject::name("StdCF")},
      {"CF", PDFObject(model::Array{})},
      {"CF2", PDFObject(Dict{{"StdCF", PDFObject(Dict{})}})},
      {"EncryptMetadata", PDFObject(0)},
      {"EM", PDFObject(false)},
      {"O", PDFObject(model::PDFObjRef{5, 0})},
      {"U", PDFObject::string(std::string("\0\1", 2))},
  };
}

// Returns the message of a PdfError thrown by f, or "no error" when f returns normally; other
// exception types propagate and fail the test.
template <class F>
std::string error_of(F f) {
  try {
    f();
  } catch (const PdfError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(EncryptDict, RequiredEntries) {
  const Dict d = sample();
  EXPECT_EQ(get_int(d, "R"), 4);
  // The expected value is built with an explicit length of 2, so the embedded zero byte is kept
  // and compared.
  EXPECT_EQ(get_bytes(d, "U"), std::string("\0\1", 2));
  // A negative /P reads as its 32-bit two's-complement value: -4 becomes 4294967296 - 4 =
  // 4294967292, the same as Pbig.
  EXPECT_EQ(get_uint32(d, "P"), 4294967292u);
  EXPECT_EQ(get_uint32(d, "Pbig"), 4294967292u);
  EXPECT_EQ(error_of([&] { get_int(d, "V"); }), "encryption error: Missing V in /Encrypt");
  EXPECT_EQ(error_of([&] { get_bytes(d, "OE"); }), "encryption error: Missing OE in /Encrypt");
  // A real is not coerced to an int, even when its value is whole.
  EXPECT_EQ(error_of([&] { get_int(d, "Rreal"); }), "type error: expected int, got real");
  EXPECT_EQ(error_of([&] { get_uint32(d, "Rreal"); }), "type error: expected int, got real");
  EXPECT_EQ(error_of([&] { get_bytes(d, "O"); }), "type error: expected string, got ref");
}

TEST(EncryptDict, OptionalEntriesFallBackToDefaults) {
  const Dict d = sample();
  EXPECT_EQ(get_int_default(d, "Length", 40), 40);  // a real counts as absent
  EXPECT_EQ(get_int_default(d, "R", 0), 4);
  EXPECT_EQ(get_int_default(d, "V", 0), 0);
  EXPECT_EQ(get_name_default(d, "StrF", "Identity"), "Identity");  // a string, not a name
  EXPECT_EQ(get_name_default(d, "StmF", "Identity"), "StdCF");
  EXPECT_TRUE(get_bool_default(d, "EncryptMetadata", true));  // integer 0 is not a boolean
  EXPECT_FALSE(get_bool_default(d, "EM", true));
  // An array under CF gives an empty optional, not an error.
  EXPECT_FALSE(get_dict(d, "CF").has_value());
  ASSERT_TRUE(get_dict(d, "CF2").has_value());
  EXPECT_EQ(get_dict(d, "CF2")->count("StdCF"), 1u);
}
