// The object scan's spans and table, and where a stream's object ends: words
// "N G obj" and "endobj" inside strings, comments and stream data are found
// by the byte scan, but only headers that begin an object bound another's
// reading or stand for their number.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/recovery.h"
#include "pdf_builder.h"

namespace vantrel::document {
namespace {

using testing::build_pdf;
using testing::BuiltPdf;
using testing::open_pdf;
using namespace std::string_literals;

TEST(ScanSpans, WhereAnEndobjEndsAnObject) {
  struct Case {
    const char* name;
    std::string data;  // "endobj" at the position of the first "@"
    bool stands;
  };
  const Case cases[] = {
      {"at the start of the data", "@", true},
      {"at a line start", ">>\n@", true},
      {"after a CR", ">>\r@", true},
      {"after blanks at a line start", "x\n \t\f\0@"s, true},
      {"right after endstream", "endstream @", true},
      {"right after endstream, no blank", "endstream@", true},
      {"right after a dictionary", "<< /A 1 >> @", true},
      {"right after a dictionary, no blank", "<< /A 1 >>@", true},
      {"in a string", "(Syntax: @", false},
      {"in a comment", "% Syntax: @", false},
      {"after a word", "xx @", false},
      {"after a string's end", "(a) @", false},
      {"after an array", "[1 2] @", false},
      {"after a single >", "<0A> @", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string d = c.data;
    const std::size_t at = d.find('@');
    d.replace(at, 1, "endobj");
    EXPECT_EQ(detail::endobj_stands(d, at), c.stands);
  }
}

TEST(ScanSpans, WhereAHeaderBeginsAnObject) {
  struct Case {
    const char* name;
    std::string data;  // the header starts at the first "9"
    bool begins;
  };
  const Case cases[] = {
      {"the data's start", "9 0 obj", true},
      {"a line start", "endobj\n9 0 obj", true},
      {"a line start after blanks", "x\r\n  9 0 obj", true},
      {"after endobj on one line", "\nendobj 9 0 obj", true},
      {"after endobj and CR", "x endobj\r9 0 obj", true},
      {"after endstream endobj", "\nendstream endobj 9 0 obj", true},
      {"after >> endobj", "<< /A 1 >> endobj 9 0 obj", true},
      {"after endobj in a string", "<< /Note (Syntax: endobj 9 0 obj) >>", false},
      {"after endobj in a comment", "% Syntax: endobj 9 0 obj", false},
      {"in a string", "<< /Note (see 9 0 obj in the old file) >>", false},
      {"after >>", "<< /A 1 >> 9 0 obj", false},
      {"after endstream", "\nendstream 9 0 obj", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detail::begins_object(c.data, c.data.find('9')), c.begins);
  }
}

// Which headers begin an object and where each span ends: one that begins
// runs to the next that begins (the words between are its own); any other
// to the next header of either kind.
TEST(ScanSpans, Spans) {
  using Span = std::tuple<std::size_t, std::uint32_t, bool, std::size_t>;  // at, number, begins, span end
  auto spans = [](std::string_view d) {
    std::vector<Span> out;
    for (const ObjectHeader& h : scan_object_headers(d, 65535)) out.emplace_back(h.at, h.objid, h.begins, h.span_end);
    return out;
  };
  const std::string a = "1 0 obj\n<< /Note (see 9 0 obj and 2 0 obj) >>\nendobj\n2 0 obj\n(two)\nendobj\n";
  const std::size_t two = a.find("2 0 obj\n");
  EXPECT_EQ(spans(a), (std::vector<Span>{{0, 1, true, two},
                                         {a.find("9 0"), 9, false, a.find("2 0 obj)")},
                                         {a.find("2 0 obj)"), 2, false, two},
                                         {two, 2, true, a.size()}}));
  // Only headers: the last that begins runs to the end of the data.
  const std::string b = "1 0 obj (x 2 0 obj y 3 0 obj";
  EXPECT_EQ(spans(b), (std::vector<Span>{{0, 1, true, b.size()},
                                         {b.find('2'), 2, false, b.find('3')},
                                         {b.find('3'), 3, false, b.size()}}));
  EXPECT_TRUE(spans("").empty());
  // header_span_end answers for a header's place, and for a place where no
  // header starts with the next header.
  const std::vector<ObjectHeader> headers = scan_object_headers(a, 65535);
  EXPECT_EQ(header_span_end(headers, 0, a.size()), two);
  EXPECT_EQ(header_span_end(headers, 1, a.size()), a.find("9 0"));
  EXPECT_EQ(header_span_end(headers, two + 1, a.size()), a.size());
}

// The scan's table: a later header of a number serves unless only the
// earlier one begins an object.
TEST(ScanSpans, TableEntries) {
  const std::string d =
      "1 0 obj\n(one)\nendobj\n"        // 1 begins
      "2 0 obj\n(see 1 0 obj)\nendobj\n"  // 1 in a string: the first 1 stays
      "3 0 obj (x 4 0 obj) 4 0 obj\n"   // 4 twice, neither begins: the later serves
      "5 0 obj (y 6 0 obj)\n"           // 6 in a string, then 6 beginning: the later serves
      "6 0 obj\n(six)\nendobj\n"
      "7 0 obj\n(seven)\nendobj\n"      // 7 twice, both begin: the later serves
      "7 0 obj\n(new seven)\nendobj\n";
  std::vector<std::pair<std::uint32_t, std::size_t>> entries;
  for_each_scanned_entry(scan_object_headers(d, 65535),
                         [&](const ObjectHeader& h) { entries.emplace_back(h.objid, h.at); });
  std::map<std::uint32_t, std::size_t> table;
  for (const auto& [objid, at] : entries) table[objid] = at;
  EXPECT_EQ(table[1], 0u);
  EXPECT_EQ(table[4], d.find("4 0 obj\n"));
  EXPECT_EQ(table[6], d.find("6 0 obj\n"));
  EXPECT_EQ(table[7], d.rfind("7 0 obj"));
}

std::string raw_of(const model::PDFObject& o) { return std::string(o.as_stream().get_rawdata()); }

// Files without a table, read by the scan: words of a header in a string
// neither cut the object that holds them nor replace an earlier object.
TEST(ScanSpans, WordsOfAHeaderInAStringOfAScannedFile) {
  for (const char* words : {"9 0 obj", "2 0 obj", "1 0 obj"}) {
    for (const char* joint : {"\nendobj\n", "\nendobj ", "\nendobj\r", " endobj "}) {
      SCOPED_TRACE(std::string(words) + " / " + joint);
      const std::string d = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>"s + joint +
                            "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>" + joint +
                            "3 0 obj\n<< /Type /Page /Note (see " + words + " in the old file) /Parent 2 0 R >>" +
                            joint + "4 0 obj\n(four)" + joint + "\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
      auto doc = open_pdf(d);
      EXPECT_EQ(doc->getobj(2).as_dict().at("Type").as_name(), "Pages");
      EXPECT_EQ(doc->getobj(1).as_dict().at("Type").as_name(), "Catalog");
      EXPECT_EQ(doc->getobj(3).as_dict().at("Note").as_string(), "see "s + words + " in the old file");
      EXPECT_EQ(doc->getobj(4).as_string(), "four");
    }
  }
}

// Stream data whose /Length is off end inside their own object: an "endobj"
// and a header inside a string or a comment of the data end nothing.
TEST(ScanSpans, EndobjAndAHeaderInsideStreamData) {
  struct Case {
    const char* name;
    std::string data;
  };
  const Case cases[] = {
      {"in a string", "BT (Syntax: endobj 9 0 obj) Tj\n(Last line) Tj ET"},
      {"in a comment", "BT (First) Tj\n% Syntax: endobj 9 0 obj\n(Last line) Tj ET"},
      {"an earlier object's number", "BT (Syntax: endobj 1 0 obj) Tj\n(Last line) Tj ET"},
  };
  for (const Case& c : cases) {
    for (const int off : {-3, 3, 40}) {
      for (const bool table : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + ", length " + std::to_string(off) + (table ? "" : ", no table"));
        const std::string body = "<< /Length " + std::to_string(static_cast<int>(c.data.size()) + off) +
                                 " >>\nstream\n" + c.data + "\nendstream";
        const BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, body}, {3, "(three)"}}, "/Root 1 0 R", table);
        std::string bytes = p.bytes;
        if (!table) bytes += "trailer\n<< /Root 1 0 R >>\n";
        auto doc = open_pdf(bytes);
        EXPECT_EQ(raw_of(doc->getobj(2)), c.data);
        EXPECT_EQ(doc->getobj(3).as_string(), "three");
      }
    }
  }
}

// "endstream endobj N 0 obj" and "endobj N 0 obj" on one line, as writers
// put them, still end the object and begin the next.
TEST(ScanSpans, KeywordsOnOneLineEndTheObject) {
  for (const char* joint : {" endobj ", "\nendobj ", "\nendobj\r", "\r\nendobj\r\n"}) {
    for (const int off : {-3, 0, 3, 40}) {
      SCOPED_TRACE(std::string(joint) + std::to_string(off));
      const std::string data = "abc (x) Tj";
      const std::string d = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>"s + joint + "2 0 obj\n<< /Length " +
                            std::to_string(static_cast<int>(data.size()) + off) + " >>\nstream\n" + data +
                            "\nendstream" + joint + "3 0 obj\n<< /Length 2 >>\nstream\nde\nendstream" + joint +
                            "4 0 obj\n(four)" + joint + "\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
      auto doc = open_pdf(d);
      EXPECT_EQ(raw_of(doc->getobj(2)), data);
      EXPECT_EQ(raw_of(doc->getobj(3)), "de");
      EXPECT_EQ(doc->getobj(4).as_string(), "four");
    }
  }
}

}  // namespace
}  // namespace vantrel::document
