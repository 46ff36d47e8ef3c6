#include "model/objects.h"

#include <gtest/gtest.h>

#include "error/error.h"

using namespace vantrel;
using namespace vantrel::model;

TEST(PDFObject, KindWords) {
  std::vector<std::pair<PDFObject, const char*>> cases = {
      {PDFObject(), "null"},         {PDFObject(true), "bool"},
      {PDFObject(3), "int"},         {PDFObject(2.5), "real"},
      {PDFObject::name("A"), "name"}, {PDFObject::string("x"), "string"},
      {PDFObject(Array{}), "array"}, {PDFObject(Dict{}), "dict"},
      {PDFObject(PDFStream(Dict{}, Bytes("abc"))), "stream"},
      {PDFObject(PDFObjRef{4294967295u, 65535u}), "ref"},
  };
  for (auto& [o, w] : cases) EXPECT_STREQ(o.type_name(), w);
}

TEST(PDFObject, AccessorErrors) {
  EXPECT_EQ(PDFObject(7).as_num(), 7.0);
  try {
    PDFObject(3.0).as_int();
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_STREQ(e.what(), "type error: expected int, got real");
  }
  try {
    PDFObject(true).as_num();
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_STREQ(e.what(), "type error: expected number, got bool");
  }
}

TEST(PDFStream, CopySharesRawBytes) {
  PDFStream s(Dict{{"Length", PDFObject(3)}}, Bytes("abc"));
  s.set_data("decoded");
  PDFObject a(s);
  PDFObject b = a;
  EXPECT_TRUE(a.as_stream().rawdata_bytes().same_owner(b.as_stream().rawdata_bytes()));
  b.as_stream().attrs["X"] = PDFObject(1);
  EXPECT_EQ(a.as_stream().attrs.size(), 1u);
  EXPECT_EQ(b.as_stream().get_data(), "decoded");
  b.as_stream().set_rawdata_decrypted("plain");
  EXPECT_EQ(b.as_stream().get_data(), "plain");
}

TEST(PdfError, Display) {
  EXPECT_STREQ(PdfError::invalid_unicode(255).what(), "invalid unicode codepoint: 0xff");
  EXPECT_STREQ(PdfError::token(12, "").what(), "invalid token at position 12: ");
  EXPECT_STREQ(PdfError::object_not_found(0).what(), "PDF object not found: 0");
  EXPECT_STREQ(PdfError::no_valid_xref().what(), "no valid xref table found");
}
