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
#include "document_test_peer.h"
#include "document/object_header.h"
#include "document/recovery.h"
#include "error/error.h"
#include "hang_deadline.h"
#include "pdf_builder.h"

namespace vantrel::document {
namespace {

using testing::build_pdf;
using testing::BuiltPdf;
using testing::open_pdf;
using Peer = PDFDocumentTestPeer;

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

// A header of any length reads: writers pad numbers with leading zeros and
// put lines of white space between the parts. The scan finds it too.
TEST(ObjectHeader, LongHeadersRead) {
  struct Case {
    const char* name;
    std::string data;
    std::int64_t objid, genno;
  };
  const std::string lf300(300, '\n');
  std::string crlf150;
  for (int i = 0; i < 150; ++i) crlf150 += "\r\n";
  const Case cases[] = {
      {"250 zeros on the number", std::string(250, '0') + "1 0 obj", 1, 0},
      {"100,000 zeros on the number", std::string(100000, '0') + "12 0 obj", 12, 0},
      {"300 zeros on the generation", "3 " + std::string(300, '0') + "2 obj", 3, 2},
      {"300 spaces", "4" + std::string(300, ' ') + "0" + std::string(300, ' ') + "obj", 4, 0},
      {"150 CR LF", "5" + crlf150 + "0" + crlf150 + "obj", 5, 0},
      {"300 LF", "6" + lf300 + "0" + lf300 + "obj", 6, 0},
      {"every white-space byte, 1,000 each", "7" + std::string(1000, '\0') + std::string(1000, '\t') + "1" +
                                                 std::string(1000, '\f') + std::string(1000, ' ') + "obj",
       7, 1},
      {"zeros before the largest number", std::string(500, '0') + "9223372036854775807 0 obj", 9223372036854775807,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderRuns runs;
    for (HeaderRuns* memo : {static_cast<HeaderRuns*>(nullptr), &runs}) {
      const ObjectHeaderRead h = read_object_header(c.data, 0, memo);
      EXPECT_EQ(h.fault, HeaderFault::None);
      EXPECT_EQ(h.objid, c.objid);
      EXPECT_EQ(h.genno, c.genno);
      EXPECT_EQ(h.end, c.data.size());
    }
    std::vector<std::size_t> found;
    for_each_object_header(" " + c.data, 65535, [&](std::size_t at, std::uint32_t, std::uint32_t) { found.push_back(at); });
    // A number past 32 bits names no object the scan keeps.
    EXPECT_EQ(found, c.objid <= 0xFFFFFFFF ? std::vector<std::size_t>{1} : std::vector<std::size_t>{});
  }
  // Past 19 significant digits a number does not fit, zeros or none before.
  const std::string twenty = std::string(300, '0') + "10000000000000000000 0 obj";
  EXPECT_EQ(read_object_header(twenty, 0).fault, HeaderFault::NumberTooLarge);
  EXPECT_EQ(read_object_header(twenty, 0).end, twenty.size() - 6);
}

// Reads from every place of one long run, with one document's memo: each
// reads what a reading without the memo reads, and the run is stepped
// over whole once or twice, not once per read (a table of entries pointing
// into the run would otherwise cost entries x run).
TEST(ObjectHeader, ALongRunIsReadOnceForAllItsReads) {
  constexpr std::size_t kRun = std::size_t{1} << 20;
  struct Case {
    const char* name;
    std::string data;
    std::size_t run_from;  // where the run starts
    HeaderFault fault;
  };
  const Case cases[] = {
      {"zeros", std::string(kRun, '0') + "6 0 obj", 0, HeaderFault::None},
      {"digits", std::string(kRun, '1') + " 0 obj", 0, HeaderFault::NumberTooLarge},
      {"zeros of the generation", "6 " + std::string(kRun, '0') + " obj", 2, HeaderFault::NoNumber},
      {"white space", "6" + std::string(kRun, ' ') + "0" + std::string(kRun, '\n') + "obj", 1, HeaderFault::NoNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderRuns runs;
    // Every 7th place, the run's start and its last bytes, each read twice.
    std::vector<std::size_t> places = {0, c.run_from, c.run_from + kRun - 1};
    for (std::size_t at = c.run_from; at < c.run_from + kRun; at += 7) places.push_back(at);
    for (int round = 0; round < 2; ++round) {
      for (const std::size_t at : places) {
        const ObjectHeaderRead got = read_object_header(c.data, at, &runs);
        // Without the memo only where the reading is short: the whole check
        // would be entries x run.
        if (at % 65536 == 0 || at + 64 > c.run_from + kRun) {
          const ObjectHeaderRead want = read_object_header(c.data, at);
          ASSERT_EQ(got.fault, want.fault) << at;
          ASSERT_EQ(got.end, want.end) << at;
          ASSERT_EQ(got.objid, want.objid) << at;
          ASSERT_EQ(got.genno, want.genno) << at;
        }
      }
    }
    EXPECT_EQ(read_object_header(c.data, c.run_from + 1, &runs).fault, c.fault);
    // Each run stepped over once, however many reads met it.
    EXPECT_LE(runs.long_run_bytes(), c.data.size());
  }
}

// A table whose entries point into one long run, each at its own place:
// every fetch, and the check of every entry that a number missing from the
// table makes, read the run once in all. The entry at the run's start names
// the object the long header heads; in a run of other digits, the number is
// too large and no entry leads to a header (so the check reads them all).
TEST(ObjectHeader, EntriesIntoOneRunReadItOnceForTheDocument) {
  constexpr std::size_t kRun = std::size_t{256} << 10;
  constexpr std::uint32_t kEntries = 20000;
  for (const char fill : {'0', '1'}) {
    SCOPED_TRACE(fill);
    std::string pdf = "%PDF-1.4\n";
    const std::size_t catalog = pdf.size();
    pdf += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const std::size_t run = pdf.size();
    pdf += std::string(kRun, fill) + (fill == '0' ? "6" : "") + " 0 obj\n(six)\nendobj\n";
    const std::size_t xref = pdf.size();
    const std::uint32_t size = 7 + kEntries;
    pdf += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    auto entry = [&](std::size_t offset) {
      const std::string digits = std::to_string(offset);
      pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    };
    entry(catalog);
    for (int free = 2; free < 6; ++free) pdf += "0000000000 65535 f \n";
    entry(run);
    for (std::uint32_t k = 0; k < kEntries; ++k) entry(run + 1 + (k * 13) % (kRun - 1));
    pdf += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    auto doc = open_pdf(pdf);
    if (fill == '0') {
      EXPECT_EQ(doc->getobj(6).as_string(), "six");
    }
    for (std::uint32_t objid = 7; objid < size; ++objid) EXPECT_THROW(doc->getobj(objid), PdfError) << objid;
    EXPECT_THROW(doc->getobj(size), PdfError);  // listed nowhere: the entries are checked
    EXPECT_GT(Peer::header_run_bytes(*doc), 0u);
    EXPECT_LE(Peer::header_run_bytes(*doc), pdf.size());
  }
}

// The scan reads back from each "obj" over digits and white space: a long
// run of them before many "obj"s is read back once, not once per "obj"
// (1 MiB times 100,000 would not end before the deadline).
TEST(ObjectHeader, TheScanReadsALongRunBackOnce) {
  constexpr std::size_t kRun = std::size_t{1} << 20;
  std::string objs, headers;
  for (int i = 0; i < 100000; ++i) {
    objs += " obj";
    headers += " 1 0 obj";
  }
  struct Case {
    const char* name;
    std::string data;
    std::size_t headers;
  };
  const Case cases[] = {
      {"zeros", std::string(kRun, '0') + " 0" + objs, 1},
      {"digits", std::string(kRun, '7') + " 0" + objs, 0},  // a number too large
      {"spaces", "1" + std::string(kRun, ' ') + "0" + objs, 1},
      {"line feeds before headers", std::string(kRun, '\n') + headers, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t found = 0;
    EXPECT_TRUE(vantrel::testing::ends_before_hang_deadline([&] {
      for_each_object_header(c.data, 65535, [&](std::size_t, std::uint32_t, std::uint32_t) { ++found; });
    }));
    EXPECT_EQ(found, c.headers);
  }
}

// With or without the memo, every place of data of runs of every length
// around the remembered size reads alike.
TEST(ObjectHeader, TheMemoReadsAsTheReader) {
  std::mt19937 rng(75);
  const std::string pieces[] = {"0", "1", "9", " ", "\r\n", std::string(1, '\0'), "obj", "x"};
  for (int round = 0; round < 300; ++round) {
    std::string data;
    for (std::size_t n = 1 + rng() % 8; n-- > 0;) {
      const std::string& piece = pieces[rng() % std::size(pieces)];
      const std::size_t times = rng() % 3 == 0 ? 1 : rng() % (3 * HeaderRuns::kRememberedRun);
      for (std::size_t t = 0; t < times; ++t) data += piece;
    }
    HeaderRuns runs;
    // From the end back and from the start on: runs met first in either part.
    for (std::size_t k = 0; k < 2 * data.size(); ++k) {
      const std::size_t at = k < data.size() ? data.size() - 1 - k : k - data.size();
      const ObjectHeaderRead want = read_object_header(data, at);
      const ObjectHeaderRead got = read_object_header(data, at, &runs);
      ASSERT_EQ(got.fault, want.fault) << ::testing::PrintToString(data) << " at " << at;
      ASSERT_EQ(got.end, want.end) << ::testing::PrintToString(data) << " at " << at;
      ASSERT_EQ(got.objid, want.objid);
      ASSERT_EQ(got.genno, want.genno);
    }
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
