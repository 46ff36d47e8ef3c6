// Opening: locating "startxref", following the section chain, reading
// classic tables, the object-header scan and the trailer dictionaries.
#include <string>

#include <gtest/gtest.h>

#include "document/document.h"
#include "error/error.h"
#include "pdf_builder.h"

namespace vantrel::document {
namespace {

using testing::build_pdf;
using testing::BuiltPdf;
using testing::open_pdf;

const std::map<std::uint32_t, std::string> kObjects = {
    {1, "<< /Type /Catalog /Pages 2 0 R >>"},
    {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
    {3, "(three)"},
};

BuiltPdf sample() { return build_pdf(kObjects); }

bool is_fallback(const PDFDocument& d) { return d.xrefs().size() == 1 && d.xrefs()[0].is_fallback; }

// Replaces the first occurrence of `from` in `s` by `to`.
std::string replaced(std::string s, std::string_view from, std::string_view to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return s.replace(at, from.size(), to);
}

TEST(Startxref, WhichKeywordAndNumberAreRead) {
  const BuiltPdf p = sample();
  const std::string good = std::to_string(p.xref_at);
  struct Case {
    const char* name;
    std::string bytes;
    bool fallback;
  };
  const Case cases[] = {
      {"plain", p.bytes, false},
      {"later keyword wins (bad)", p.bytes + "startxref\n1\n%%EOF\n", true},
      {"later keyword wins (good)", replaced(p.bytes, "startxref", "startxref\n1\nstartxref"), false},
      {"keyword before the final 1024 bytes", p.bytes + "%" + std::string(1100, 'x') + "\n", true},
      {"tab before the number", replaced(p.bytes, "startxref\n", "startxref\t"), false},
      {"form feed and NUL before the number", replaced(p.bytes, "startxref\n", std::string("startxref\f\0", 11)), false},
      {"vertical tab before the number", replaced(p.bytes, "startxref\n", "startxref\v"), true},
      {"no digits", replaced(p.bytes, "startxref\n" + good, "startxref\nx"), true},
      {"number overflows", replaced(p.bytes, "startxref\n" + good, "startxref\n99999999999999999999999"), true},
      {"offset beyond the data", replaced(p.bytes, "startxref\n" + good, "startxref\n999999"), true},
      {"offset into an object", replaced(p.bytes, "startxref\n" + good, "startxref\n9"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = open_pdf(c.bytes);
    EXPECT_EQ(is_fallback(*doc), c.fallback);
    EXPECT_EQ(doc->getobj(3).as_string(), "three");
  }
}

TEST(Opening, TinyOrHeaderlessDataFailWithNoValidXRef) {
  for (const char* data : {"", "%PDF", "%PDF-1.7\nno objects here\ntrailer << /Root 1 0 R >>\n"}) {
    SCOPED_TRACE(data);
    try {
      open_pdf(data);
      FAIL();
    } catch (const PdfError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::NoValidXRef);
    }
  }
}

TEST(Opening, ScanKeepsTheLastHeaderAndFindsTheLastTrailer) {
  std::string data =
      "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /V 1 >>\nendobj\n"
      "1 0 obj\n<< /Type /Catalog /V 2 >>\nendobj\n"
      "trailer\n<< /Root 9 0 R >>\n"
      "trailer\n<< /Root 1 0 R >>\n";
  auto doc = open_pdf(data);
  ASSERT_TRUE(is_fallback(*doc));
  EXPECT_EQ(doc->catalog().at("V").as_int(), 2);
  EXPECT_EQ(doc->xrefs()[0].trailer.at("Root").as_ref().objid, 1u);
}

TEST(Opening, ScanReadsHeadersSeparatedByPdfWhiteSpace) {
  // Header white space of the scan: PDF's NUL, tab, LF, FF, CR and space,
  // never a vertical tab; "obj" must end at a word boundary, and numbers
  // must fit in 32 bits.
  std::string data =
      std::string("%PDF-1.4\n"
                  "1\t0\x0c") + '\0' +
      "obj (one) endobj\n"
      "2 0 objx (two) endobj\n"
      "6 0\x0bobj (six) endobj\n"
      "4294967296 0 obj (big) endobj\n"
      "3 4294967295 obj (three) endobj\n"
      "5 0 obj << /Type /Catalog >> endobj\n"
      "trailer << /Root 5 0 R >>\n";
  auto doc = open_pdf(data);
  const XRef& x = doc->xrefs().at(0);
  EXPECT_NE(x.get_pos(1), nullptr);
  EXPECT_EQ(doc->getobj(1).as_string(), "one");
  EXPECT_EQ(x.get_pos(2), nullptr);
  EXPECT_EQ(x.get_pos(6), nullptr);
  EXPECT_EQ(x.offsets.size(), 3u);  // 1, 3 and the catalog 5
  ASSERT_NE(x.get_pos(3), nullptr);
  EXPECT_EQ(x.get_pos(3)->genno, 4294967295u);
  EXPECT_EQ(doc->getobj(3).as_string(), "three");
}

TEST(ClassicTable, FreeHeadNumberedFromOneStartsAtZero) {
  BuiltPdf p = sample();
  std::string data = replaced(p.bytes, "xref\n0 4\n", "xref\n1 4\n");
  auto doc = open_pdf(data);
  ASSERT_FALSE(is_fallback(*doc));
  EXPECT_EQ(doc->getobj(3).as_string(), "three");
  EXPECT_EQ(doc->get_objids(), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(ClassicTable, SubsectionsAndRepeatedNumbers) {
  BuiltPdf p = sample();
  char table[200];
  // Two subsections; object 3 is listed twice, the later line winning; an
  // "f" entry and a zero-count subsection store nothing.
  std::snprintf(table, sizeof table,
                "xref\r\n0 2\r\n0000000000 65535 f\r\n%010zu 00000 n\r\n7 0\n2 2\n%010zu 00000 n \n"
                "%010zu 00000 f \n3 1\n%010zu 00000 n \ntrailer",
                p.offsets[1], p.offsets[2], p.offsets[1], p.offsets[3]);
  std::string data = p.bytes.substr(0, p.xref_at) + table + p.bytes.substr(p.bytes.find("\n<< /Size"));
  auto doc = open_pdf(data);
  ASSERT_FALSE(is_fallback(*doc));
  EXPECT_EQ(doc->get_objids(), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(doc->getobj(3).as_string(), "three");
}

TEST(ClassicTable, BadEntryFailsTheSectionAndOnlyFreeEntriesKeepIt) {
  BuiltPdf p = sample();
  {
    char bad[16];
    std::snprintf(bad, sizeof bad, "%010zu", p.offsets[2]);
    auto doc = open_pdf(replaced(p.bytes, bad, "00000000zz"));
    EXPECT_TRUE(is_fallback(*doc));
  }
  {
    // Kept, though its /Root leads nowhere: the scan's section follows it.
    std::string only_free = p.bytes.substr(0, p.xref_at) +
                            "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Root 1 0 R >>\n" + "startxref\n" +
                            std::to_string(p.xref_at) + "\n%%EOF\n";
    auto doc = open_pdf(only_free);
    ASSERT_EQ(doc->xrefs().size(), 2u);
    EXPECT_FALSE(doc->xrefs()[0].is_fallback);
    EXPECT_TRUE(doc->xrefs()[0].offsets.empty());
    EXPECT_EQ(doc->xrefs()[0].trailer.at("Size").as_int(), 1);
    EXPECT_TRUE(doc->xrefs()[1].is_fallback);
    EXPECT_EQ(doc->getobj(1).as_dict().at("Type").as_name(), "Catalog");
  }
}

TEST(ClassicTable, TableEndingAfterAGenerationNumberReadsNoFurther) {
  BuiltPdf p = sample();
  std::string data = p.bytes.substr(0, p.xref_at) + "trailer\n<< /Root 1 0 R >>\n" +
                     "xref\n0 2\n0000000000 65535 f \n0000000009 00000";
  auto doc = open_pdf(data);
  // The cut table ends the section (it is kept, with the entry free) or
  // fails it; either way nothing is read past the end of the data.
  EXPECT_EQ(doc->getobj(3).as_string(), "three");
}

TEST(Chain, PrevLoopsAndUnreadableLinksEndTheChainQuietly) {
  BuiltPdf p = sample();
  const std::string self = std::to_string(p.xref_at);
  for (const char* prev : {"/Prev __", "/Prev 999999", "/Prev -5", "/Prev 3 0 R", "/Prev 9"}) {
    SCOPED_TRACE(prev);
    std::string entry = prev;
    if (auto at = entry.find("__"); at != std::string::npos) entry.replace(at, 2, self);
    auto doc = open_pdf(replaced(p.bytes, "/Root 1 0 R", "/Root 1 0 R " + entry));
    ASSERT_EQ(doc->xrefs().size(), 1u);
    EXPECT_FALSE(doc->xrefs()[0].is_fallback);
    EXPECT_EQ(doc->catalog().at("Type").as_name(), "Catalog");
  }
}

TEST(Trailers, FirstDictionaryRootWinsAndEveryInfoCounts) {
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog /N 1 >>"},
                          {2, "42"},
                          {3, "<< /Title (old) >>"},
                          {4, "<< /Title (new) >>"}},
                         "/Root 1 0 R /Info 3 0 R");
  // An update whose trailer names a /Root that is no dictionary.
  std::string data = p.bytes;
  const std::size_t x2 = data.size();
  data += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 5 /Root 2 0 R /Info 4 0 R /Prev " +
          std::to_string(p.xref_at) + " >>\nstartxref\n" + std::to_string(x2) + "\n%%EOF\n";
  auto doc = open_pdf(data);
  ASSERT_EQ(doc->xrefs().size(), 2u);
  EXPECT_EQ(doc->catalog().at("N").as_int(), 1);
  ASSERT_EQ(doc->info().size(), 2u);
  EXPECT_EQ(doc->info()[0].at("Title").as_string(), "new");
  EXPECT_EQ(doc->info()[1].at("Title").as_string(), "old");
  const auto trailers = doc->get_trailers();
  ASSERT_EQ(trailers.size(), 2u);
  EXPECT_FALSE(trailers[0].first);
  EXPECT_EQ(trailers[0].second.get().at("Root").as_ref().objid, 2u);
}

TEST(Trailers, UnreadableTrailersKeepWhatPrecedesTheFaultOrTakeTheCatalogObject) {
  BuiltPdf p = sample();
  struct Case {
    const char* trailer;
    bool typed_catalog;  // whether object 1 calls itself /Catalog
    bool opens;
  };
  const Case cases[] = {
      // The /Root read before the fault serves, typed or not.
      {"trailer\n<< /Root 1 0 R", false, true},
      {"trailer\n<< /Size 4 /Root 1 0 R /Info >>", false, true},
      {"trailer\n<< /Root 1 0 R Array1 2 0 R >>", false, true},
      // No trailer names a /Root: the object calling itself the catalog.
      {"trailer\n[1 2]", true, true},
      {"trailer\nnothing", true, true},
      {"trailer\n<< /Size 4 /Ro", true, true},
      {"trailer\n[1 2]", false, false},
      {"trailer\n<< /Size 4 /Ro", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.trailer) + (c.typed_catalog ? ", typed" : ""));
    std::string data = p.bytes.substr(0, p.bytes.find("trailer")) + c.trailer + "\nstartxref\n" +
                       std::to_string(p.xref_at) + "\n%%EOF\n";
    if (!c.typed_catalog) data = replaced(data, "/Type /Catalog", "/Type /Katalog");
    try {
      auto doc = open_pdf(data);
      EXPECT_TRUE(c.opens) << "opened";
      EXPECT_TRUE(doc->catalog().contains(std::string_view("Pages")));
    } catch (const PdfError& e) {
      EXPECT_FALSE(c.opens) << e.display();
      EXPECT_EQ(e.display(), "PDF syntax error: no catalog found: no trailer's /Root leads to a dictionary");
    }
  }
}

TEST(Trailers, LatestCatalogObjectServesAndARootNamingNothingIsRefused) {
  // Two objects call themselves the catalog, and the trailer is cut: the
  // later in the file (an update's) serves.
  BuiltPdf p = sample();
  std::string data = p.bytes.substr(0, p.bytes.find("xref")) +
                     "9 0 obj\n<< /Type /Catalog /Pages 2 0 R /Later true >>\nendobj\ntrailer\n<< /Si";
  auto doc = open_pdf(data);
  EXPECT_TRUE(doc->catalog().contains(std::string_view("Later")));
  // A /Root naming an object that is no catalog is not second-guessed.
  data = replaced(p.bytes, "/Root 1 0 R", "/Root 7 0 R");
  EXPECT_THROW(open_pdf(data), PdfError);
}

TEST(Trailers, CatalogTheTablesCannotReachComesFromTheScan) {
  // The table's /Root names an object it does not list, though the table
  // covers its /Size; the scan lists it, and joins the table as a section
  // of its own.
  BuiltPdf p = sample();
  auto with_size = [&](const char* size) {
    return p.bytes.substr(0, p.xref_at) + "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size " + size +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(p.xref_at) + "\n%%EOF\n";
  };
  auto doc = open_pdf(with_size("1"));
  ASSERT_EQ(doc->xrefs().size(), 2u);
  EXPECT_FALSE(doc->xrefs()[0].is_fallback);
  EXPECT_TRUE(doc->xrefs()[1].is_fallback);
  EXPECT_EQ(doc->catalog().at("Type").as_name(), "Catalog");
  // A table short of its /Size misses objects: the scan finds each one
  // that it does not list, and the table stays the only section.
  doc = open_pdf(with_size("4"));
  EXPECT_EQ(doc->xrefs().size(), 1u);
  EXPECT_EQ(doc->catalog().at("Type").as_name(), "Catalog");
}

TEST(Encryption, BadEncryptEntriesFailTheOpening) {
  struct Case {
    const char* entry;
    ErrorKind kind;
    const char* what;
  };
  const Case cases[] = {
      {"/Encrypt 9 0 R", ErrorKind::ObjectNotFound, "PDF object not found: 9"},
      {"/Encrypt 3 0 R", ErrorKind::TypeError, "type error: expected dict, got string"},
      {"/Encrypt 4 0 R", ErrorKind::SyntaxError, "PDF syntax error: circular reference detected for obj 4"},
      {"/Encrypt << /V 3 /R 3 >>", ErrorKind::EncryptionError, "encryption error: Unsupported encryption: V=3, R=3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {3, "(x)"}, {4, "5 0 R"}, {5, "4 0 R"}},
                           std::string("/Root 1 0 R ") + c.entry);
    try {
      open_pdf(p.bytes);
      FAIL();
    } catch (const PdfError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_STREQ(e.what(), c.what);
    }
  }
}

TEST(Encryption, EmptyEncryptDictionaryReadsAsUnencrypted) {
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {3, "(x)"}}, "/Root 1 0 R /Encrypt << >> /ID 7");
  auto doc = open_pdf(p.bytes);
  EXPECT_EQ(doc->security_handler(), nullptr);
  EXPECT_EQ(doc->getobj(3).as_string(), "x");
}

TEST(Opening, SharedAndMappedInputIsNotCopied) {
  BuiltPdf p = sample();
  auto shared = model::SharedBytes::copy_of(p.bytes);
  auto doc = PDFDocument::new_from_bytes_with_cache(shared, "", 16);
  EXPECT_EQ(doc->data().kind(), PdfBytes::Kind::Shared);
  EXPECT_EQ(doc->data().as_slice().data(), shared.view().data());
  auto mapping = model::map_file(std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/document/classic.pdf");
  auto mapped = PDFDocument::new_from_mmap_with_cache(mapping, "", 16);
  EXPECT_EQ(mapped->data().as_slice().data(), mapping.view().data());
  // Stream data are slices of the mapping, which they keep alive.
  auto content = mapped->getobj(4);
  mapped.reset();
  mapping = {};
  EXPECT_TRUE(content.as_stream().get_rawdata().starts_with("BT /F1"));
  auto copied = PDFDocument::new_with_cache(p.bytes, "", 16);
  EXPECT_EQ(copied->data().kind(), PdfBytes::Kind::Owned);
  EXPECT_NE(copied->data().as_slice().data(), p.bytes.data());
}

}  // namespace
}  // namespace vantrel::document
