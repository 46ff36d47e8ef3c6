// Fetching objects: section order, stream data boundaries, object streams and
// the index of object streams that documents rebuilt by the scan use.
#include <array>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document_test_peer.h"
#include "document/document.h"
#include "document/object_stream.h"
#include "error/error.h"
#include "pdf_builder.h"

using Peer = vantrel::document::PDFDocumentTestPeer;

namespace vantrel::document {
namespace {

using testing::build_pdf;
using testing::BuiltPdf;
using testing::open_pdf;
using testing::stream_body;

std::string raw_of(const model::PDFObject& o) { return std::string(o.as_stream().get_rawdata()); }

// A trailer /Prev chains the appended section to the original table, so a lookup tries the newest
// section and falls back to older ones.
TEST(Lookup, NewestSectionFirstWithFallbackToOlder) {
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, "(old two)"}, {3, "(old three)"}});
  std::string data = p.bytes;
  // Offset where the replacement object 2 starts; it becomes the first entry of the appended
  // table.
  const std::size_t two = data.size();
  data += "2 0 obj (new two) endobj\n";
  // Offset of the appended "xref" keyword, which startxref names so that this section is read
  // first.
  const std::size_t x = data.size();
  // The update lists 2 (sound) and 3 (pointing at garbage).
  char table[160];
  // Subsection "2 2" covers objects 2 and 3, each entry exactly 20 bytes; object 3's offset of 3
  // points into the file header, where no object starts.
  std::snprintf(table, sizeof table, "xref\n2 2\n%010zu 00000 n \n%010zu 00000 n \n", two, std::size_t{3});
  data += std::string(table) + "trailer\n<< /Size 4 /Root 1 0 R /Prev " + std::to_string(p.xref_at) +
          " >>\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";
  auto doc = open_pdf(data);
  // Two sections: the appended one and the original one that /Prev names.
  ASSERT_EQ(doc->xrefs().size(), 2u);
  EXPECT_EQ(doc->getobj(2).as_string(), "new two");
  // The newest entry for 3 leads to no object there, so the older section's entry is used instead.
  EXPECT_EQ(doc->getobj(3).as_string(), "old three");
  // 0 and 4 lie outside the listed objects and 4294967295 is the largest 32-bit number; each must
  // fail with ObjectNotFound and carry the asked-for number.
  for (std::uint32_t missing : {0u, 4u, 4294967295u}) {
    try {
      doc->getobj(missing);
      FAIL() << missing;
    } catch (const PdfError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::ObjectNotFound);
      EXPECT_EQ(e.number(), missing);
    }
  }
}

TEST(Lookup, HeaderNumbersAreComparedAndOffsetsMayBeEarly) {
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, "(two)"}, {3, "(three)"}});
  // Object 2's header says 9: not object 2, and no other header is 2's.
  std::string data = p.bytes;
  // The replacement has the same length as "2 0 obj", so every later offset in the table stays
  // valid.
  data.replace(p.offsets[2], 7, "9 7 obj");
  auto doc = open_pdf(data);
  // The table's offset for 2 leads to a header numbered 9, so the fetch fails.
  EXPECT_THROW(doc->getobj(2), PdfError);
  EXPECT_EQ(doc->getobj(3).as_string(), "three");
  // Offsets before the header, across white space and a comment.
  data = p.bytes;
  // Turning the byte before object 3 into '%' makes everything up to the next line end a comment.
  data.replace(p.offsets[3] - 1, 1, "%");  // the line break before 3 becomes a comment
  // The inserted line break ends that comment; the spaces, tab and line ends then have to be
  // skipped before the header is reached.
  data.insert(p.offsets[3], "\n \t\r\n");
  // Parsing starts one byte early, at the '%', and must get past the comment and the blanks to
  // read "3 0 obj".
  EXPECT_EQ(Peer::parse_object_at(*open_pdf(data), p.offsets[3] - 1, false).as_string(), "three");
  // Object 2 lies before the insertion, so its offsets are unchanged; starting one byte before its
  // header still finds it.
  EXPECT_EQ(Peer::parse_object_at(*open_pdf(data), p.offsets[2] - 1, false).as_string(), "two");
}

TEST(Lookup, ListedObjectsTheTablesMissAreFoundByTheScan) {
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, "(two)"}, {3, "(three)"}});
  // The table names 3's place for 2 and a place in the middle of 1 for 3.
  std::string data = p.bytes;
  // Skipping "xref\n" and the subsection line gives the first 20-byte entry, the one for object 0.
  const std::size_t entries = data.find('\n', p.xref_at + 5) + 1;
  // Assumes the subsection starts at object 0, so object n's entry is n fixed-width entries
  // further on.
  auto entry = [&](std::uint32_t n) { return entries + 20 * n; };
  char line[21];
  // Only the 10 offset digits are copied over the entry; the terminating NUL that snprintf writes
  // at line[10] is not copied.
  std::snprintf(line, sizeof line, "%010zu", p.offsets[3]);
  data.replace(entry(2), 10, line);
  // Three bytes into object 1's header, where no header starts.
  std::snprintf(line, sizeof line, "%010zu", p.offsets[1] + 3);
  data.replace(entry(3), 10, line);
  // Each check runs under both values of open_pdf's second argument, so the result cannot depend
  // on it.
  for (std::size_t cache : {std::size_t{1024}, std::size_t{0}}) {
    auto doc = open_pdf(data, cache);
    EXPECT_EQ(doc->getobj(2).as_string(), "two");
    EXPECT_EQ(doc->getobj(3).as_string(), "three");
    // Finding the misplaced objects leaves the document on its one table; no fallback section
    // replaces or joins it.
    EXPECT_FALSE(doc->xrefs().at(0).is_fallback);
    EXPECT_EQ(doc->xrefs().size(), 1u);
  }
}

TEST(Lookup, ObjectsNoSectionFindsAreRememberedOnceOpen) {
  // Three updates each list object 2 at a run of blanks; no header is 2's.
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {3, "(three)"}});
  std::string data = p.bytes;
  std::size_t prev = p.xref_at;
  for (int i = 0; i < 3; ++i) {
    const std::size_t blank = data.size();
    // A run of blanks and a stray word with no "obj" header: every section's entry for 2 leads
    // here.
    data += std::string(1000, ' ') + "xx\n";
    const std::size_t x = data.size();
    char table[64];
    // Each appended table lists only object 2, at this update's run of blanks.
    std::snprintf(table, sizeof table, "xref\n2 1\n%010zu 00000 n \n", blank);
    data += std::string(table) + "trailer\n<< /Size 4 /Root 1 0 R /Prev " + std::to_string(prev) +
            " >>\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";
    // The next update's /Prev points at this one, so the three sections form one chain back to the
    // original table.
    prev = x;
  }
  for (std::size_t cache : {std::size_t{1024}, std::size_t{0}}) {
    auto doc = open_pdf(data, cache);
    // Opening alone records no failed fetch.
    EXPECT_EQ(Peer::failed_fetches(*doc), 0u);
    for (int i = 0; i < 3; ++i) {
      try {
        doc->getobj(2);
        ADD_FAILURE() << "object 2 found";
      } catch (const PdfError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::ObjectNotFound);
        EXPECT_EQ(e.number(), 2u);
      }
      // The count stays at 1 across repeated fetches, so the failure of object 2 is kept once and
      // not added again.
      EXPECT_EQ(Peer::failed_fetches(*doc), 1u);
    }
    EXPECT_EQ(doc->getobj(3).as_string(), "three");
  }
  // While the document opens, a catalog the table does not list fails to
  // fetch until the scan joins the sections: that failure is not kept.
  std::string unlisted = p.bytes;
  // Same entry arithmetic as before: the first entry follows the subsection line.
  const std::size_t entries = unlisted.find('\n', p.xref_at + 5) + 1;
  // entries + 20 is object 1's entry; its type letter follows 10 offset digits, a space, 5
  // generation digits and a space, at byte 17.
  ASSERT_EQ(unlisted.substr(entries + 20 + 17, 1), "n");
  // Marking the catalog's entry free removes it from the table, so only the scan can find the
  // catalog.
  unlisted.replace(entries + 20 + 17, 1, "f");
  auto doc = open_pdf(unlisted);
  EXPECT_EQ(doc->catalog().at("Type").as_name(), "Catalog");
  // The catalog failure seen while opening is dropped once the scan succeeds, so nothing is left
  // recorded.
  EXPECT_EQ(Peer::failed_fetches(*doc), 0u);
}

TEST(ParseObjectAt, StreamDataBoundaries) {
  struct Case {
    const char* name;
    std::string body;
    std::string raw;
  };
  // Each name states the rule that its expected raw data follow. For example, "length zero":
  // nothing follows offset 0 as a keyword, so the data run to the searched "endstream", dropping
  // one CR LF and giving "abc ".
  const Case cases[] = {
      {"CR LF after stream", "<< /Length 3 >>\nstream\r\nabc\nendstream", "abc"},
      {"LF after stream", "<< /Length 3 >>\nstream\nabc\nendstream", "abc"},
      {"CR after stream", "<< /Length 3 >>\nstream\rabc\nendstream", "abc"},
      {"space CR LF after stream", "<< /Length 3 >>\nstream \r\nabc\nendstream", "abc"},
      {"two spaces LF after stream", "<< /Length 3 >>\nstream  \nabc\nendstream", "abc"},
      {"tab LF after stream", "<< /Length 3 >>\nstream\t\nabc\nendstream", "abc"},
      {"form feed LF after stream", "<< /Length 3 >>\nstream\f\nabc\nendstream", "abc"},
      {"space CR after stream", "<< /Length 3 >>\nstream \rabc\nendstream", "abc"},
      {"NUL LF after stream", std::string("<< /Length 3 >>\nstream\0\nabc\nendstream", 36), "abc"},
      {"blanks without a line end are data", "<< /Length 4 >>\nstream abc\nendstream", " abc"},
      {"blanks then no line end, without length", "<< >>\nstream\tabc\nendstream", "\tabc"},
      {"length too long takes the nearest endstream, not the word in the data",
       "<< /Length 20 >>\nstream\nab endstream cd\nendstream", "ab endstream cd"},
      {"length too short takes the nearest endstream, not the word in the data",
       "<< /Length 12 >>\nstream\nab endstream cd\nendstream", "ab endstream cd"},
      {"right length, a junk line before endstream", "<< /Length 3 >>\nstream\nabc\njunk\nendstream", "abc\njunk"},
      {"length that endobj follows stands", "<< /Length 3 >>\nstream\nabc", "abc"},
      {"length that a misspelt endstream and endobj follow stands", "<< /Length 3 >>\nstream\nabc\nendstrea", "abc"},
      {"length that takes endstream in before endobj searches", "<< /Length 13 >>\nstream\nabc\nendstream", "abc"},
      {"length that endstream follows", "<< /Length 2 >>\nstream\nab \r\n\t\f\nendstream", "ab"},
      {"length short of endstream searches", "<< /Length 2 >>\nstream\nabc\nendstream", "abc"},
      {"length past endstream searches", "<< /Length 14 >>\nstream\nabc\nendstream\nendobj", "abc"},
      {"indirect length that endstream follows", "<< /Length 3 0 R >>\nstream\nabcd\nendstream", "abcd"},
      {"indirect length short of endstream searches", "<< /Length 3 0 R >>\nstream\nabcdef\nendstream", "abcdef"},
      {"length to a non-integer", "<< /Length 4 0 R >>\nstream\nabc\nendstream", "abc"},
      {"length zero", "<< /Length 0 >>\nstream\nabc \r\nendstream", "abc "},
      {"length beyond the file", "<< /Length 99999 >>\nstream\nabc\nendstream", "abc"},
      {"length refers to itself", "<< /Length 2 0 R >>\nstream\nabc\nendstream", "abc"},
      {"no length, the search takes off one line end", "<< >>\nstream\nab\n\n\r\nendstream", "ab\n\n"},
      {"no length, the keyword's indentation and one line end", "<< >>\nstream\nab \n\t endstream", "ab "},
      {"xref stream ignores a wrong length", "<< /Type /XRef /Length 1 >>\nstream\nabc\nendstream", "abc"},
      {"object stream ignores a wrong length", "<< /Type /ObjStm /Length 99 >>\nstream\nabc\nendstream", "abc"},
      {"object stream keeps a final CR that its length covers",
       "<< /Type /ObjStm /Length 4 >>\nstream\nabc\r\nendstream", "abc\r"},
      {"xref stream keeps a final space that its length covers",
       "<< /Type /XRef /Length 4 >>\nstream\nabc \t\f\r\nendstream", "abc "},
      {"object stream with an indirect length searches",
       "<< /Type /ObjStm /Length 3 0 R >>\nstream\nabc\n\nendstream", "abc\n"},
      {"object stream with a length short of endstream searches",
       "<< /Type /ObjStm /Length 2 >>\nstream\nabc\nendstream", "abc"},
      {"no endstream ends before the object's endobj", "<< >>\nstream\nabc", "abc"},
      {"a length past the object ends in it", "<< /Length 40 >>\nstream\nabc\nendstream", "abc"},
      {"keyword missing, length past the object", "<< /Length 30 >>\nstream\nabc\r\n", "abc\r\n"},
      {"keyword missing, length short", "<< /Length 1 >>\nstream\nabc", "abc"},
      {"keyword misspelt, length short", "<< /Length 1 >>\nstream\nabc\nendstre\xa7m", "abc"},
      {"keyword misspelt, length past the object", "<< /Length 40 >>\nstream\nabc\nEndStream ", "abc"},
      {"a last line that is no keyword stays", "<< /Length 1 >>\nstream\nabc\nendobxxxx", "abc\nendobxxxx"},
      {"a length at a line end that one line and endobj follow stands", "<< /Length 3 >>\nstream\nabc\njunk",
       "abc"},
      {"a length inside a line that endobj follows does not", "<< /Length 1 >>\nstream\nabc", "abc"},
      {"the word endobj in the data, length short", "<< /Length 1 >>\nstream\nab\nendobj\ncd\nendstream",
       "ab\nendobj\ncd"},
      {"the word endobj in the data, no keyword", "<< /Length 1 >>\nstream\nab endobj cd", "ab endobj cd"},
      {"a header in the data, length right", "<< /Length 17 >>\nstream\nab\n9 0 obj\nendobj\nendstream",
       "ab\n9 0 obj\nendobj"},
      {"endobj and a header in a string of the data, length short",
       "<< /Length 20 >>\nstream\nab (endobj 9 0 obj) cd\nendstream", "ab (endobj 9 0 obj) cd"},
      {"endobj and a header in a comment of the data, length over",
       "<< /Length 30 >>\nstream\nab % endobj 9 0 obj\ncd\nendstream", "ab % endobj 9 0 obj\ncd"},
      // Blanks are looked back over no further than a length is ever off:
      // one that lands past more of them is not trusted.
      {"a length past endstream and a long run of blanks",
       "<< /Length 2014 >>\nstream\nabc\nendstream" + std::string(2000, ' '), "abc"},
      {"a length past a long run of blanks that ends the data, keyword missing",
       "<< /Length 2003 >>\nstream\nabc" + std::string(2000, ' '), "abc" + std::string(2000, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Object 3 is the integer 4 and object 4 is a string, so "3 0 R" resolves to a length of 4 and
    // "4 0 R" to a non-integer; "2 0 R" makes the stream's length point at itself.
    BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, c.body}, {3, "4"}, {4, "(x)"}});
    auto doc = open_pdf(p.bytes);
    // Fetched through getobj, so the table lookup and the stream-boundary rules run together.
    auto obj = doc->getobj(2);
    EXPECT_EQ(raw_of(obj), c.raw);
    // Raw data are slices of the document's bytes.
    EXPECT_TRUE(obj.as_stream().rawdata_bytes().same_owner(doc->data().buffer()));
  }
}

TEST(ParseObjectAt, FallbackModeSearchesForEndstream) {
  // Object 3 is 4, so the indirect length covers "abc\n" exactly.
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, "<< /Length 3 0 R >>\nstream\nabc\n\nendstream"},
                          {3, "4"}});
  auto doc = open_pdf(p.bytes);
  // Only a direct length counts in the scan's reading: the search takes
  // off the one line end before the keyword, as the length does.
  EXPECT_EQ(raw_of(Peer::parse_object_at(*doc, p.offsets[2], false)), "abc\n");
  // The true flag gives the scan's reading, which ignores the indirect length and still gets
  // "abc\n" from the search.
  EXPECT_EQ(raw_of(Peer::parse_object_at(*doc, p.offsets[2], true)), "abc\n");
  // A length that "endstream" follows is kept, a final line end included.
  BuiltPdf q = build_pdf({{1, "<< /Type /Catalog >>"}, {2, "<< /Length 4 >>\nstream\nabc\n\nendstream"}});
  auto qdoc = open_pdf(q.bytes);
  // A direct length of 4 is followed by "\nendstream", so it is kept as it stands even in the
  // scan's reading.
  EXPECT_EQ(raw_of(Peer::parse_object_at(*qdoc, q.offsets[2], true)), "abc\n");
}

TEST(ParseObjectAt, Failures) {
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}});
  // A header broken after "ob", followed by control and non-ASCII bytes, checks how the error
  // message escapes what it got.
  std::string data = p.bytes + "5 0 ob\x01\xff\"x\n";
  auto doc = open_pdf(data);
  struct Case {
    std::size_t offset;
    const char* what;
  };
  const std::size_t bad = p.bytes.size();
  // An offset equal to the file size is already past the last byte.
  const std::string beyond = "PDF syntax error: object offset " + std::to_string(data.size()) + " exceeds file size " +
                             std::to_string(data.size());
  // The expected text shows the escaping the message applies to the bytes found after the header.
  const std::string no_obj = "PDF syntax error: expected 'obj' at offset " + std::to_string(bad) +
                             ", got \"ob\\u{1}\xEF\xBF\xBD\\\"x\\n\"";
  // The lambda returns an empty string when nothing is thrown, so a missing error shows up as a
  // plain mismatch.
  EXPECT_EQ(std::string([&] {
              try {
                Peer::parse_object_at(*doc, data.size(), false);
              } catch (const PdfError& e) {
                return std::string(e.what());
              }
              return std::string();
            }()),
            beyond);
  try {
    Peer::parse_object_at(*doc, bad, false);
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(std::string(e.what()), no_obj);
  }
  try {
    Peer::parse_object_at(*doc, 3, false);  // "F-1.7": no number
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_STREQ(e.what(), "PDF syntax error: expected number");
  }
}

TEST(ParseObjectAt, StreamsEndInsideTheirOwnObject) {
  // Stream data of sizes around the nearby window, some objects without
  // "endstream" at all before one with it: each object's data end in the
  // object, never at another's keyword.
  std::map<std::uint32_t, std::string> objs{{1, "<< /Type /Catalog >>"}};
  std::map<std::uint32_t, std::string> data;
  std::uint32_t n = 2;
  // Sizes just below, at and just above 4096, 65536 and other multiples test the reads near each
  // window boundary.
  for (std::size_t size : {std::size_t{10}, std::size_t{4090}, std::size_t{4096}, std::size_t{4105},
                           std::size_t{8192}, std::size_t{65530}, std::size_t{65536}, std::size_t{65545},
                           std::size_t{131072}, std::size_t{200000}}) {
    // data[n] keeps the expected raw bytes; the object text adds the keyword and the CR LF that
    // the parser must drop.
    data[n] = std::string(size, 'x');
    // This stream ends properly, with CR LF before "endstream".
    objs[n] = "<< >>\nstream\n" + data[n] + "\r\nendstream";
    ++n;
    // Three objects without "endstream" follow each proper one; the middle one ends in a line
    // feed, which must stay in its data.
    for (int k = 0; k < 3; ++k) {
      data[n] = std::string(size / 3, 'y') + (k == 1 ? "\n" : "");
      objs[n] = "<< >>\nstream\n" + data[n];
      ++n;
    }
  }
  // The last object never ends, and its data are longer than the largest window size listed.
  data[n] = "no end at all" + std::string(70000, 'z');
  objs[n] = "<< >>\nstream\n" + data[n];
  const BuiltPdf p = build_pdf(objs);
  for (std::size_t cache : {std::size_t{0}, std::size_t{1024}}) {
    auto doc = open_pdf(p.bytes, cache);
    // Every object is checked, including those whose only later "endstream" belongs to another
    // object.
    for (const auto& [id, want] : data) {
      SCOPED_TRACE(id);
      EXPECT_EQ(raw_of(doc->getobj(id)), want);
    }
  }
}

TEST(FindEndstream, Positions) {
  // A partial keyword does not count.
  EXPECT_EQ(Peer::find_endstream("endstrea"), std::nullopt);
  EXPECT_EQ(Peer::find_endstream("no end here at all"), std::nullopt);
  // The offset is where the data end, so a keyword at the very start gives empty data.
  EXPECT_EQ(Peer::find_endstream("endstream"), 0u);
  // The keyword's own line and one end-of-line marker, never more.
  EXPECT_EQ(Peer::find_endstream("ab \r\n endstream endstream"), 3u);
  // Only one line feed is removed; the earlier one stays, so the data are "ab\n".
  EXPECT_EQ(Peer::find_endstream("ab\n\nendstream"), 3u);
  // Two CRs are two line ends, and again only the last is removed.
  EXPECT_EQ(Peer::find_endstream("ab\r\rendstream"), 3u);
  // With no line end before it, the tab is not the keyword's indentation, so it stays and the data
  // are "ab\t".
  EXPECT_EQ(Peer::find_endstream("ab\tendstream"), 3u);
}

// An unfiltered object stream holding `objects` in order.
std::string objstm(const std::vector<std::pair<std::uint32_t, std::string>>& objects, std::string_view extra = "") {
  // head lists each object's number and its offset counted from /First; body holds the texts, each
  // followed by a line feed.
  std::string head, body;
  for (const auto& [n, text] : objects) {
    // For example, {10,"(ten)"},{11,"[1 2 0 R]"} give the head "10 0 11 6 " because "(ten)\n" is 6
    // bytes.
    head += std::to_string(n) + " " + std::to_string(body.size()) + " ";
    body += text + "\n";
  }
  // /First is the head's length, so member offsets count from the first body byte; extra
  // attributes are appended after a space.
  return stream_body(head + body, "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " +
                                      std::to_string(head.size()) + (extra.empty() ? "" : " ") + std::string(extra));
}

TEST(ObjectStreams, ObjectsByIndex) {
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {5, objstm({{10, "(ten)"}, {11, "[1 2 0 R]"}, {12, "12"}})}});
  auto doc = open_pdf(p.bytes);
  // The third argument is the index within the stream's head, not an object number.
  EXPECT_EQ(Peer::parse_object_from_stream(*doc, 5, 0).as_string(), "ten");
  // A reference inside a member comes back as a reference, without being resolved.
  EXPECT_EQ(Peer::parse_object_from_stream(*doc, 5, 1).as_array().at(1).as_ref().objid, 2u);
  EXPECT_EQ(Peer::parse_object_from_stream(*doc, 5, 2).as_int(), 12);
}

TEST(ObjectStreams, MalformedStreamsFail) {
  struct Case {
    std::string body;
    std::size_t index;
    const char* what;
  };
  // Offsets in the head count from /First: in "1 9 (a)" with /First 4, the member starts at 4 + 9
  // = 13, past the 7 data bytes.
  const Case cases[] = {
      {stream_body("1 0 (a)", "/First 4"), 0, "PDF syntax error: missing N in ObjStm"},
      {stream_body("1 0 (a)", "/N 1.0 /First 4"), 0, "type error: expected int, got real"},
      {stream_body("1 0 (a)", "/N -1 /First 4"), 0, "PDF syntax error: invalid N in ObjStm: -1"},
      {stream_body("1 0 (a)", "/N 1"), 0, "PDF syntax error: missing First in ObjStm"},
      {stream_body("1 0 (a)", "/N 1 /First -4"), 0, "PDF syntax error: invalid First in ObjStm: -4"},
      {stream_body("1 0 (a)", "/N 1 /First 8"), 0, "PDF syntax error: First 8 exceeds ObjStm data length 7"},
      {stream_body("1 0 (a)", "/N 8 /First 4"), 0, "PDF syntax error: N 8 exceeds ObjStm data length 7"},
      {stream_body("1 0 (a)", "/N 1 /First 4"), 1, "PDF syntax error: index 1 >= N 1"},
      {stream_body("1 /x (a)", "/N 1 /First 4"), 0, "type error: expected int, got name"},
      {stream_body("1 -3 (a)", "/N 1 /First 5"), 0, "PDF syntax error: negative ObjStm object offset: -3"},
      {stream_body("1 0 (a)", "/N 2 /First 4"), 0, "unexpected end of input"},
      {stream_body("1 9 (a)", "/N 1 /First 4"), 0, "PDF syntax error: ObjStm object offset 13 exceeds data length 7"},
      // /First at the very end is accepted; the object parse meets the end.
      {stream_body("1 0 ", "/N 1 /First 4"), 0, "unexpected end of input"},
      {"(not a stream)", 0, "type error: expected stream, got string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {5, c.body}});
    auto doc = open_pdf(p.bytes);
    try {
      Peer::parse_object_from_stream(*doc, 5, c.index);
      FAIL();
    } catch (const PdfError& e) {
      EXPECT_STREQ(e.what(), c.what);
    }
  }
}

TEST(ObjectStreams, MembersAreFoundByTheirNumberInTheHeader) {
  // Header: 10 at index 0, 11 at 1, 10 again at 2 (its first listing counts).
  const std::string head = "10 0 11 6 10 12 ";
  model::Dict attrs;
  attrs.emplace("N", model::PDFObject(std::int64_t{3}));
  attrs.emplace("First", model::PDFObject(static_cast<std::int64_t>(head.size())));
  // The stream holds no raw bytes; the decoded text is handed to ObjStmContents directly.
  const model::PDFStream stream(attrs, model::Bytes{});
  const ObjStmContents contents(stream, head + "(ten) (elv) (dup) ");
  struct Case {
    std::uint32_t objid;
    std::size_t hint;
    const char* expected;  // null: not listed
  };
  // The hint is the index tried first: a wrong hint still finds the number, 10 at hint 2 takes
  // that slot's "dup", an out-of-range hint falls back to the first listing, and 12 (only an
  // offset) or 0 is never listed.
  for (const Case& c : {Case{10, 0, "ten"}, Case{11, 1, "elv"}, Case{11, 0, "elv"}, Case{10, 1, "ten"},
                        Case{10, 2, "dup"}, Case{10, 99, "ten"}, Case{12, 2, nullptr}, Case{0, 0, nullptr}}) {
    SCOPED_TRACE(std::to_string(c.objid) + " at " + std::to_string(c.hint));
    if (c.expected) {
      EXPECT_EQ(contents.parse_member_shared(c.objid, c.hint)->as_string(), c.expected);
    } else {
      EXPECT_THROW(contents.parse_member_shared(c.objid, c.hint), PdfError);
    }
  }
}

// `objects` in number order and a cross-reference stream (unfiltered, the
// last object) listing each at its offset and each of `members` (number,
// object stream, index) inside its object stream.
std::string xref_stream_pdf(const std::map<std::uint32_t, std::string>& objects,
                            const std::vector<std::array<std::uint32_t, 3>>& members) {
  std::string out = "%PDF-1.7\n";
  // Each row holds the entry type, then field 2 and field 3: an offset and 0 for type 1, a stream
  // number and an index for type 2.
  std::map<std::uint32_t, std::array<std::uint32_t, 3>> rows;  // type, field 2, field 3
  std::uint32_t last = 0;
  for (const auto& [num, text] : objects) {
    rows[num] = {1, static_cast<std::uint32_t>(out.size()), 0};
    out += std::to_string(num) + " 0 obj\n" + text + "\nendobj\n";
    last = std::max(last, num);
  }
  for (const auto& [num, stream, index] : members) {
    rows[num] = {2, stream, index};
    last = std::max(last, num);
  }
  // The cross-reference stream is numbered one past the highest object or member, so it never
  // collides with them.
  const std::uint32_t xref = last + 1;
  // Its own row points at the offset where it is about to be written.
  rows[xref] = {1, static_cast<std::uint32_t>(out.size()), 0};
  std::string data;
  // Every number from 0 to the stream's own gets a row; numbers not listed get type 0, a free
  // entry.
  for (std::uint32_t n = 0; n <= xref; ++n) {
    const auto it = rows.find(n);
    const std::array<std::uint32_t, 3> row = it == rows.end() ? std::array<std::uint32_t, 3>{0, 0, 0} : it->second;
    // /W [1 4 2]: a 1-byte type, a 4-byte big-endian field 2 and a 2-byte field 3, 7 bytes per
    // row.
    data += static_cast<char>(row[0]);
    for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>(row[1] >> shift & 0xFF);
    data += static_cast<char>(row[2] >> 8 & 0xFF);
    data += static_cast<char>(row[2] & 0xFF);
  }
  // startxref names this offset, the cross-reference stream's header.
  const std::size_t at = out.size();
  out += std::to_string(xref) + " 0 obj\n" +
         stream_body(data, "/Type /XRef /W [1 4 2] /Root 1 0 R /Size " + std::to_string(xref + 1)) + "\nendobj\n";
  return out + "startxref\n" + std::to_string(at) + "\n%%EOF\n";
}

TEST(Lookup, MembersThatDoNotParseAreRememberedOnceTheirStreamDecoded) {
  // Object 9 is member 0 of object stream 20. A member whose bytes hold no
  // object fails every later fetch at once (its stream decoded, its header
  // read), so that an array naming it thousands of times does not parse
  // its bytes for each name; a stream that does not read is not the
  // member's failure and is left as it was.
  const std::string blanks(1 << 16, ' ');
  const std::string objstm = "/Type /ObjStm /N 1 /First 4";
  struct Case {
    const char* name;
    std::string stream;  // object 20
    const char* found;   // null: object 9 is not found
    std::size_t remembered;
  };
  // Only a member that fails after its stream decoded and its head was read is remembered; a found
  // member or a stream without /First leaves the count at 0.
  const Case cases[] = {
      {"blank member", stream_body("9 0\n" + blanks, objstm), nullptr, 1},
      {"unclosed array", stream_body("9 0\n[1 2" + blanks, objstm), nullptr, 1},
      {"blank member, packed", stream_body(testing::zlib_compress("9 0\n" + blanks), objstm + " /Filter /FlateDecode"),
       nullptr, 1},
      {"a member", stream_body("9 0\n(nine)", objstm), "nine", 0},
      {"no /First", stream_body("9 0\n(nine)", "/Type /ObjStm /N 1"), nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Object 9 appears only as member 0 of stream 20 in the cross-reference stream.
    auto doc = open_pdf(xref_stream_pdf({{1, "<< /Type /Catalog >>"}, {20, c.stream}}, {{9, 20, 0}}));
    for (int i = 0; i < 3; ++i) {
      if (c.found) {
        EXPECT_EQ(doc->getobj(9).as_string(), c.found);
      } else {
        try {
          doc->getobj(9);
          ADD_FAILURE() << "object 9 found";
        } catch (const PdfError& e) {
          EXPECT_EQ(e.kind(), ErrorKind::ObjectNotFound);
        }
      }
      // The count is the same after the first and each later fetch.
      EXPECT_EQ(Peer::failed_fetches(*doc), c.remembered);
    }
  }
}

TEST(Lookup, ARepeatedFetchGivesTheFirstReason) {
  // Object 9 does not parse, at its offset or as an object stream's member:
  // once its failure is remembered, every fetch fails at once and says why
  // the first did.
  const std::string objstm = "/Type /ObjStm /N 1 /First 4";
  // One failure comes from a direct object and one from an object stream member, so both paths
  // keep the first reason.
  const std::pair<std::string, std::string> cases[] = {
      {build_pdf({{1, "<< /Type /Catalog >>"}, {9, "<< /A ] >>"}}).bytes,
       "invalid token at position 7: unexpected keyword: ArrayEnd"},
      {xref_stream_pdf({{1, "<< /Type /Catalog >>"}, {20, stream_body("9 0\n[1 2", objstm)}}, {{9, 20, 0}}),
       "unexpected end of input"},
  };
  for (const auto& [data, why] : cases) {
    for (std::size_t cache : {std::size_t{1024}, std::size_t{0}}) {
      auto doc = open_pdf(data, cache);
      std::vector<std::string> messages;
      for (int i = 0; i < 3; ++i) {
        try {
          doc->getobj(9);
          ADD_FAILURE() << "object 9 found";
        } catch (const PdfError& e) {
          EXPECT_EQ(e.kind(), ErrorKind::ObjectNotFound);
          messages.emplace_back(e.what());
        }
      }
      ASSERT_EQ(messages.size(), 3u);
      EXPECT_EQ(Peer::failed_fetches(*doc), 1u);
      // Each message carries the object number and the first failure's text, unchanged on repeats.
      for (const std::string& message : messages) EXPECT_EQ(message, "PDF object 9 cannot be parsed: " + why);
    }
  }
}

TEST(ObjectStreams, AStartThatDidNotParseFailsAgainWithoutParsing) {
  // Two numbers share the start of a member that does not parse, a third
  // has one that does: the second number's failure names the start.
  const std::string head = "7 0 8 0 9 4 ";
  model::Dict attrs;
  attrs.emplace("N", model::PDFObject(std::int64_t{3}));
  attrs.emplace("First", model::PDFObject(static_cast<std::int64_t>(head.size())));
  const model::PDFStream stream(attrs, model::Bytes{});
  // From offset 0 the array "[1 (ok)" never closes, so it fails; from offset 4, "(ok)" parses.
  const ObjStmContents contents(stream, head + "[1  (ok) ");
  std::string first, again;
  try {
    contents.parse_member_shared(7, 0);
  } catch (const PdfError& e) {
    first = e.what();
  }
  try {
    contents.parse_member_shared(8, 1);
  } catch (const PdfError& e) {
    again = e.what();
  }
  EXPECT_FALSE(first.empty());
  // The second number's failure is reported by its start offset, without that start being parsed
  // again.
  EXPECT_EQ(again, "PDF syntax error: object stream member at offset 0 did not parse");
  // A failed start leaves the other members of the same stream readable.
  EXPECT_EQ(contents.parse_member_shared(9, 2)->as_string(), "ok");
}

TEST(ObjectStreams, StreamClaimingToHoldItselfIsCircular) {
  // Object 5 lives in object stream 5: the inner fetch is refused.
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {5, objstm({{5, "(five)"}})}});
  auto doc = open_pdf(p.bytes);
  try {
    // Only object 5 is a stream here; asking for a member of stream 6 fails with ObjectNotFound.
    Peer::parse_object_from_stream(*doc, 6, 0);
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::ObjectNotFound);
  }
  // Reading member 0 of stream 5 directly still works.
  EXPECT_EQ(Peer::parse_object_from_stream(*doc, 5, 0).as_string(), "five");
}

TEST(ObjectStreams, ScannedDocumentsFindObjectsInsideObjectStreams) {
  // No table: the scan sees 1, 5 and 6 but not 12, which only the object
  // streams list (both of them; the first in the file wins).
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"},
                          {5, objstm({{12, "(first)"}, {13, "(thirteen)"}})},
                          {6, objstm({{12, "(second)"}, {14, "(fourteen)"}})}},
                         "", false);
  // The appended trailer gives the scan a /Root to find the catalog.
  auto doc = open_pdf(p.bytes + "trailer\n<< /Root 1 0 R >>\n");
  // With no table, the document's only section is the one the scan built.
  ASSERT_TRUE(doc->xrefs().at(0).is_fallback);
  EXPECT_EQ(doc->getobj(12).as_string(), "first");
  EXPECT_EQ(doc->getobj(14).as_string(), "fourteen");
  // The search of object streams returns the member itself, or nullopt when no stream lists the
  // number.
  EXPECT_EQ(Peer::find_obj_in_objstms(*doc, 13)->as_string(), "thirteen");
  EXPECT_EQ(Peer::find_obj_in_objstms(*doc, 99), std::nullopt);
  // A number that no header and no object stream lists still fails through getobj.
  EXPECT_THROW(doc->getobj(99), PdfError);
}

TEST(ObjectStreams, ScannedObjectsAreReadWithinTheirSpan) {
  // No table: object 2 opens a string that object 3 seems to close. Read
  // within its span, 2 holds nothing of 3; the object stream after both
  // still serves its members and the catalog.
  BuiltPdf p = build_pdf({{2, "<< /A (never closed"},
                          {3, "x) /B 1 >>"},
                          {4, "(four)"},
                          {5, objstm({{1, "<< /Type /Catalog >>"}, {12, "(twelve)"}})}},
                         "", false);
  for (std::size_t cache : {std::size_t{0}, std::size_t{1024}}) {
    auto doc = open_pdf(p.bytes, cache);
    ASSERT_TRUE(doc->xrefs().at(0).is_fallback);
    EXPECT_EQ(doc->catalog().at("Type").as_name(), "Catalog");
    // Read within its own span, object 2's string is never closed, so the object fails instead of
    // ending inside object 3.
    EXPECT_THROW(doc->getobj(2), PdfError);
    EXPECT_EQ(doc->getobj(4).as_string(), "four");
    EXPECT_EQ(doc->getobj(12).as_string(), "twelve");
  }
}

TEST(ParseObjectAt, ALengthLandingInAnotherObjectNeverTakesItsEndstream) {
  // Object 2's stream is intact; its /Length lands `before` bytes ahead of
  // object 3's "endstream", within the nearby window or beyond it.
  const std::string three = "<< >>\nstream\n" + std::string(2500, 'y') + "\nendstream";
  for (std::size_t before : {std::size_t{1}, std::size_t{40}, std::size_t{300}, std::size_t{900},
                             std::size_t{2000}}) {
    SCOPED_TRACE(before);
    // Five zero digits hold room for the real length, which is written over them without moving
    // any offset.
    BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, "<< /Length 00000 >>\nstream\nabc\nendstream"},
                            {3, three}});
    // The first data byte follows "stream\n", 7 bytes after the keyword.
    const std::size_t start = p.bytes.find("stream\n", p.offsets[2]) + 7;
    // Position of the line end before object 3's keyword, one past its last data byte.
    const std::size_t end = p.bytes.find("\nendstream", p.offsets[3]);
    // A length that makes object 2's data end `before` bytes ahead of object 3's line end; with
    // before = 1 it stops one byte short of it.
    const std::string length = std::to_string(end - before - start);
    // The digits are written right-aligned in the five-digit field, so leading zeros stay and the
    // value is unchanged.
    p.bytes.replace(p.bytes.find("00000", p.offsets[2]) + 5 - length.size(), length.size(), length);
    auto doc = open_pdf(p.bytes);
    // Object 2's length lands inside object 3, so its data end at its own "endstream", giving
    // "abc".
    EXPECT_EQ(raw_of(doc->getobj(2)), "abc");
    EXPECT_EQ(raw_of(doc->getobj(3)), std::string(2500, 'y'));
  }
}

TEST(ObjectStreams, DocumentsWithTablesDoNotScanObjectStreams) {
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {5, objstm({{12, "(twelve)"}})}});
  auto doc = open_pdf(p.bytes);
  // Object 12 is listed only inside stream 5, and with a table present that stream is not
  // searched.
  EXPECT_THROW(doc->getobj(12), PdfError);
}

}  // namespace
TEST(Lookup, ObjectsADamagedTableLeavesOutAreFoundByOneScan) {
  // The table of each case is written in place of a sound one; objects 3
  // and 4 are intact in the file, and 9 is in no table and no header.
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, "(two)"}, {3, "(three)"}, {4, "(four)"}});
  // Entry lines for the given numbers, each at that object's true offset.
  auto rows = [&](std::initializer_list<std::uint32_t> nums) {
    std::string out;
    char line[32];
    for (std::uint32_t n : nums) {
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", p.offsets[n]);
      out += line;
    }
    return out;
  };
  // The usual free entry for object 0.
  const std::string free = "0000000000 65535 f \n";
  struct Case {
    const char* name;
    std::string table;
    int size;
    bool damaged;
  };
  // For example, 4294967296 is 2^32, so a 32-bit start wraps to 0 and lands entries for 3 and 4 on
  // 0 and 1; 2147483651 passes 2^31.
  const Case cases[] = {
      {"sound table, a dangling reference", "0 5\n" + free + rows({1, 2, 3, 4}), 5, false},
      {"start past 32 bits lands entries on 0 and 1", "0 3\n" + free + rows({1, 2}) + "4294967296 2\n" + rows({3, 4}),
       5, true},
      {"start past 31 bits", "0 3\n" + free + rows({1, 2}) + "2147483651 2\n" + rows({3, 4}), 5, true},
      {"subsection past /Size", "0 3\n" + free + rows({1, 2}) + "40 2\n" + rows({3, 4}), 5, true},
      {"table short of /Size", "0 3\n" + free + rows({1, 2}), 5, true},
      {"count running past the section", "0 9\n" + free + rows({1, 2, 3}), 5, true},
      {"entry on another object's header", "0 4\n" + free + rows({1, 2, 4}), 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is cut at the old table, and each case's table is written in its place, at the same
    // offset that startxref names.
    const std::string data = p.bytes.substr(0, p.xref_at) + "xref\n" + c.table + "trailer\n<< /Size " +
                             std::to_string(c.size) + " /Root 1 0 R >>\nstartxref\n" +
                             std::to_string(p.xref_at) + "\n%%EOF\n";
    for (std::size_t cache : {std::size_t{1024}, std::size_t{0}}) {
      auto doc = open_pdf(data, cache);
      EXPECT_EQ(doc->getobj(3).as_string(), "three");
      EXPECT_EQ(doc->getobj(4).as_string(), "four");
      // The three fetches of 9 must not each start a new scan.
      for (int k = 0; k < 3; ++k) EXPECT_THROW(doc->getobj(9), PdfError);
      // A sound table never pays for the scan, a damaged one once.
      EXPECT_EQ(Peer::header_scans(*doc), c.damaged ? 1u : 0u);
      // The scan's results leave the document on one section.
      EXPECT_EQ(doc->xrefs().size(), 1u);
    }
  }
}

}  // namespace vantrel::document
