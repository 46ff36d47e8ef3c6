// The one reading of object headers ("N G obj") and of the keyword "stream"
// after a stream's dictionary, on PDF's six white-space bytes: what the
// scan finds, a fetch reads, with or without a table.
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/object_header.h"
#include "document/recovery.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "pdf_builder.h"

namespace vantrel::document {
namespace {

using testing::build_pdf;
using testing::BuiltPdf;
using testing::open_pdf;

using namespace std::string_literals;

// PDF's white space, and bytes that only C or Unicode count as such.
constexpr char kPdfWhite[] = {'\0', '\t', '\n', '\f', '\r', ' '};
constexpr char kNotWhite[] = {'\v', '\x85', '\xA0'};

TEST(ObjectHeader, Reads) {
  struct Case {
    const char* name;
    std::string data;
    HeaderFault fault;
    std::int64_t objid, genno;
    std::size_t end;
  };
  const Case cases[] = {
      {"plain", "12 3 obj", HeaderFault::None, 12, 3, 8},
      {"tabs", "12\t3\tobj<<", HeaderFault::None, 12, 3, 8},
      {"form feeds and NULs", "12\f\0" "3\0\fobj"s, HeaderFault::None, 12, 3, 10},
      {"no white space before obj", "1 0obj", HeaderFault::None, 1, 0, 6},
      {"line ends", "1\r\n0\r\nobj", HeaderFault::None, 1, 0, 9},
      {"leading zeros", "0000000000000000000000007 00000 obj", HeaderFault::None, 7, 0, 35},
      {"largest number", "9223372036854775807 0 obj", HeaderFault::None, 9223372036854775807, 0, 25},
      {"vertical tab between the numbers", "1\v0 obj", HeaderFault::NoNumber, 0, 0, 1},
      {"vertical tab before obj", "1 0\vobj", HeaderFault::NoObj, 0, 0, 3},
      {"no number", "obj", HeaderFault::NoNumber, 0, 0, 0},
      {"a sign is no number", "-1 0 obj", HeaderFault::NoNumber, 0, 0, 0},
      {"one number", "1 obj", HeaderFault::NoNumber, 0, 0, 2},
      {"number too large", "9223372036854775808 0 obj", HeaderFault::NumberTooLarge, 0, 0, 19},
      {"no obj", "1 0 ob", HeaderFault::NoObj, 0, 0, 4},
      {"the end of the data", "1 0 ", HeaderFault::NoObj, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ObjectHeaderRead h = read_object_header(c.data, 0);
    EXPECT_EQ(h.fault, c.fault);
    EXPECT_EQ(h.end, c.end);
    if (c.fault == HeaderFault::None) {
      EXPECT_EQ(h.objid, c.objid);
      EXPECT_EQ(h.genno, c.genno);
    }
  }
  // From a position inside the data, and past its end.
  EXPECT_EQ(read_object_header("x 5 0 obj", 2).end, 9u);
  EXPECT_EQ(read_object_header("x", 7).fault, HeaderFault::NoNumber);
}

// A header longer than the bound is none: a long run of white space or of
// leading zeros costs each read at most the bound.
TEST(ObjectHeader, LongerThanTheBoundIsNone) {
  const std::size_t bound = limits::kMaxObjectHeaderBytes;
  for (const std::size_t pad : {bound - 7, bound - 6, bound, 10 * bound}) {
    SCOPED_TRACE(pad);
    const std::string spaces = "1" + std::string(pad, ' ') + "0 obj";
    const std::string zeros = std::string(pad, '0') + "1 0 obj";
    const bool fits = spaces.size() <= bound;
    EXPECT_EQ(read_object_header(spaces, 0).fault == HeaderFault::None, fits);
    EXPECT_EQ(read_object_header(zeros, 0).fault == HeaderFault::None, zeros.size() <= bound);
    // The scan finds what the reader reads, no more.
    std::size_t found = 0;
    for_each_object_header(spaces, 65535, [&](std::size_t, std::uint32_t, std::uint32_t) { ++found; });
    EXPECT_EQ(found, fits ? 1u : 0u);
  }
}

// Every header the scan finds reads whole from where it starts to the
// "obj" the scan found, over bytes that mix digits, white space of either
// kind and the keyword's letters.
TEST(ObjectHeader, WhatTheScanFindsTheReaderReads) {
  std::mt19937 rng(69);
  const std::string alphabet = "0123 \t\n\f\r\v\x85obj"s + '\0';
  for (int round = 0; round < 2000; ++round) {
    std::string data;
    for (std::size_t n = rng() % 40; n-- > 0;) data += alphabet[rng() % alphabet.size()];
    for_each_object_header(data, 65535, [&](std::size_t at, std::uint32_t objid, std::uint32_t genno) {
      const ObjectHeaderRead h = read_object_header(data, at);
      ASSERT_EQ(h.fault, HeaderFault::None) << ::testing::PrintToString(data);
      EXPECT_EQ(h.objid, objid);
      EXPECT_EQ(h.genno, genno);
      EXPECT_EQ(data.substr(h.end - 3, 3), "obj");
    });
  }
}

// A stream object whose header and keyword are separated by `sep` reads,
// by its table's entry and by the object scan alike, as the one written
// with a space and a line feed does.
std::string with_separator(std::string pdf, char sep) {
  for (std::size_t at = 0; (at = pdf.find(" 0 obj\n", at)) != std::string::npos; at += 7) {
    pdf[at] = sep;
    pdf[at + 2] = sep;
  }
  for (std::size_t at = 0; (at = pdf.find(">>\nstream", at)) != std::string::npos; at += 9) pdf[at + 2] = sep;
  return pdf;
}

TEST(ObjectHeader, SeparatorsOnFetchAndScan) {
  const std::map<std::uint32_t, std::string> objects = {
      {1, "<< /Type /Catalog >>"}, {2, testing::stream_body("abc")}, {3, "(three)"}};
  for (const bool table : {true, false}) {
    const BuiltPdf p = build_pdf(objects, "/Root 1 0 R", table);
    const std::string plain = table ? p.bytes : p.bytes + "trailer << /Root 1 0 R >>\n";
    for (const char sep : kPdfWhite) {
      SCOPED_TRACE(::testing::Message() << "table " << table << ", byte " << static_cast<int>(sep));
      auto doc = open_pdf(with_separator(plain, sep));
      EXPECT_EQ(doc->xrefs().at(0).is_fallback, !table);
      EXPECT_EQ(doc->catalog().at("Type").as_name(), "Catalog");
      const model::PDFObject two = doc->getobj(2);
      ASSERT_TRUE(two.is_stream());
      EXPECT_EQ(two.as_stream().get_rawdata(), "abc");
      EXPECT_EQ(doc->getobj(3).as_string(), "three");
    }
    for (const char sep : kNotWhite) {
      SCOPED_TRACE(::testing::Message() << "table " << table << ", byte " << static_cast<int>(sep));
      // Neither headers nor the keyword: no catalog is found.
      EXPECT_THROW(open_pdf(with_separator(plain, sep)), PdfError);
      // The keyword alone: the object is its dictionary.
      std::string keyword_only = plain;
      keyword_only[keyword_only.find(">>\nstream") + 2] = sep;
      auto doc = open_pdf(keyword_only);
      EXPECT_FALSE(doc->getobj(2).is_stream());
      EXPECT_TRUE(doc->getobj(2).is_dict());
    }
  }
}

}  // namespace
}  // namespace vantrel::document
