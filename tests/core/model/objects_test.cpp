#include "model/objects.h"

#include <gtest/gtest.h>

#include <limits>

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

namespace {

// An array nested `depth` levels deep holding `leaf` at the bottom, built
// without recursion.
PDFObject nested_arrays(std::size_t depth, PDFObject leaf) {
  PDFObject o = std::move(leaf);
  for (std::size_t i = 0; i < depth; ++i) {
    Array a;
    a.push_back(std::move(o));
    o = PDFObject(std::move(a));
  }
  return o;
}

PDFObject nested_dicts_and_streams(std::size_t depth) {
  PDFObject o(1);
  for (std::size_t i = 0; i < depth; ++i) {
    Dict d;
    d.emplace("K", std::move(o));
    if (i % 3 == 2)
      o = PDFObject(PDFStream(std::move(d), Bytes("raw")));
    else
      o = PDFObject(std::move(d));
  }
  return o;
}

}  // namespace

// Values nested at the parser's cap and far past it (as other producers can
// build) are copied, compared and destroyed without exhausting the stack.
TEST(PDFObject, DeepNestingIsNotRecursive) {
  for (std::size_t depth : {std::size_t{512}, std::size_t{513}, std::size_t{200000}}) {
    PDFObject a = nested_arrays(depth, PDFObject(2.5));
    PDFObject b = a;
    EXPECT_TRUE(a == b);
    PDFObject c = nested_arrays(depth, PDFObject(3.5));
    EXPECT_FALSE(a == c);
    b = c;  // copy assignment drops the old deep value
    EXPECT_TRUE(b == c);

    PDFObject d = nested_dicts_and_streams(depth);
    PDFObject e = d;
    EXPECT_TRUE(d == e);
  }
}

TEST(PDFObject, DeepCopyIsIndependent) {
  Dict inner{{"N", PDFObject(1)}};
  Array arr{PDFObject(Dict(inner)), PDFObject::name("X"), PDFObject(PDFStream(Dict(inner), Bytes("abc")))};
  PDFObject a{Array(arr)};
  PDFObject b = a;
  b.as_array()[0].as_dict()["N"] = PDFObject(2);
  b.as_array()[2].as_stream().attrs["M"] = PDFObject();
  EXPECT_EQ(a.as_array()[0].as_dict().at("N").as_int(), 1);
  EXPECT_EQ(a.as_array()[2].as_stream().attrs.size(), 1u);
  EXPECT_FALSE(a == b);
  // The copied stream still shares its raw bytes.
  EXPECT_TRUE(a.as_array()[2].as_stream().rawdata_bytes().same_owner(b.as_array()[2].as_stream().rawdata_bytes()));
}

TEST(PDFObject, Equality) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(PDFObject(nan) == PDFObject(nan));
  EXPECT_FALSE(PDFObject(Array{PDFObject(nan)}) == PDFObject(Array{PDFObject(nan)}));
  EXPECT_FALSE(PDFObject(1) == PDFObject(1.0));  // kinds differ
  Dict x{{"A", PDFObject(1)}, {"B", PDFObject::string("s")}};
  Dict y{{"B", PDFObject::string("s")}, {"A", PDFObject(1)}};
  EXPECT_TRUE(PDFObject(x) == PDFObject(y));
  y["A"] = PDFObject(2);
  EXPECT_FALSE(PDFObject(x) == PDFObject(y));
  EXPECT_FALSE(PDFObject(Array{PDFObject(1)}) == PDFObject(Array{PDFObject(1), PDFObject(2)}));
}

// Streams moved out of objects (as vectors do when they grow) leave boxes
// that the destructor's nesting walk must skip.
TEST(PDFObject, MovedFromStreamsAreDestroyedSafely) {
  Array arr;
  for (int i = 0; i < 100; ++i) {
    Dict attrs{{"N", PDFObject(i)}, {"A", PDFObject(Array{PDFObject(Dict{{"K", PDFObject(1)}})})}};
    arr.push_back(PDFObject(PDFStream(std::move(attrs), Bytes("x"))));
  }
  PDFObject holder(std::move(arr));
  PDFObject moved = std::move(holder);
  PDFObject copy = moved;
  EXPECT_TRUE(copy == moved);
  PDFObject taken = std::move(moved.as_array()[5]);
  EXPECT_EQ(taken.as_stream().get("N")->as_int(), 5);
}

// A value replaced by one of its own children, by move or by copy, from an
// array, a dictionary or a stream's dictionary.
TEST(PDFObject, AssignmentFromInsideItself) {
  auto make = [] {
    Dict inner{{"K", PDFObject(1)}};
    Array arr{PDFObject(Dict(inner)), PDFObject(Array{PDFObject(2)})};
    Dict attrs{{"A", PDFObject(Array{PDFObject(3)})}, {"D", PDFObject(Dict(inner))}};
    return PDFObject(Array{PDFObject(std::move(arr)), PDFObject(PDFStream(std::move(attrs), Bytes("x")))});
  };
  for (bool by_move : {true, false}) {
    PDFObject o = make();
    auto take = [&](PDFObject& child) {
      if (by_move)
        o = std::move(child);
      else
        o = child;
    };
    take(o.as_array()[0]);  // array from an array
    take(o.as_array()[0]);  // dictionary from an array
    EXPECT_EQ(o.as_dict().at("K").as_int(), 1);
    o = make();
    take(o.as_array()[1]);  // stream from an array
    take(o.as_stream().attrs.at("D"));  // dictionary from a stream
    take(o.as_dict().at("K"));  // integer from a dictionary
    EXPECT_EQ(o.as_int(), 1);
    o = make();
    take(o.as_array()[1].as_stream().attrs.at("A"));  // array from a grandchild
    EXPECT_EQ(o.as_array()[0].as_int(), 3);
  }
}

TEST(PDFStream, GetAnyTakesTheFirstKeyPresent) {
  PDFStream s(Dict{{"W", PDFObject(1)}, {"Width", PDFObject(2)}, {"H", PDFObject(3)}}, Bytes());
  EXPECT_EQ(s.get_any({"Width", "W"})->as_int(), 2);
  EXPECT_EQ(s.get_any({"W", "Width"})->as_int(), 1);
  EXPECT_EQ(s.get_any({"Height", "H"})->as_int(), 3);
  EXPECT_EQ(s.get_any({"ImageMask", "IM"}), nullptr);
  EXPECT_EQ(s.get_any({}), nullptr);
  EXPECT_EQ(PDFStream(Dict{}, Bytes("x")).get_any({"W"}), nullptr);
}
