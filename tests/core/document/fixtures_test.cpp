// The roads through opening, one small fixture each (see
// tests/fixtures/document/make_fixtures.py), checked by what the first
// page's content decodes to.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/page_index.h"
#include "error/error.h"
#include "pdf_builder.h"

namespace vantrel::document {
namespace {

using testing::open_pdf;
using testing::read_fixture;

const std::string kContent = "BT /F1 12 Tf 72 712 Td (Hello, world) Tj ET";

// The decoded content streams of the first page, one string per stream.
std::vector<std::string> first_page_contents(const PDFDocument& doc) {
  auto pages = doc.resolve(doc.catalog().at("Pages"));
  auto page = doc.resolve(pages.as_dict().at("Kids").as_array().at(0));
  auto contents = doc.resolve(page.as_dict().at("Contents"));
  std::vector<model::PDFObject> streams;
  if (contents.is_array()) {
    for (const auto& c : contents.as_array()) streams.push_back(doc.resolve(c));
  } else {
    streams.push_back(contents);
  }
  std::vector<std::string> out;
  for (const auto& s : streams) out.push_back(doc.decode_stream(s.as_stream()));
  return out;
}

std::string info_title(const PDFDocument& doc, std::size_t i = 0) {
  return doc.info().at(i).at("Title").as_string();
}

struct Road {
  const char* file;
  std::size_t sections;
  bool fallback;
  const char* title;  // of the first /Info
  std::string content;
};

class Roads : public ::testing::TestWithParam<Road> {};

TEST_P(Roads, OpenAndReadFirstPage) {
  const Road& r = GetParam();
  auto doc = open_pdf(read_fixture(r.file));
  ASSERT_EQ(doc->xrefs().size(), r.sections);
  EXPECT_EQ(doc->xrefs()[0].is_fallback, r.fallback);
  EXPECT_EQ(doc->catalog().at("Type").as_name(), "Catalog");
  if (r.title) {
    EXPECT_EQ(info_title(*doc), r.title);
  } else {
    EXPECT_TRUE(doc->info().empty());
  }
  EXPECT_EQ(first_page_contents(*doc).at(0), r.content);
  EXPECT_EQ(doc->security_handler(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Document, Roads,
    ::testing::Values(Road{"classic.pdf", 1, false, "Fixture", kContent},
                      Road{"xref_stream.pdf", 1, false, "Fixture", kContent},
                      Road{"object_streams.pdf", 1, false, "Fixture", kContent},
                      // The table, then the stream its /XRefStm names.
                      Road{"hybrid.pdf", 2, false, "Fixture", kContent},
                      Road{"incremental.pdf", 2, false, "Updated", "BT /F1 12 Tf 72 712 Td (Updated) Tj ET"},
                      Road{"broken_startxref.pdf", 1, true, "Fixture", kContent}),
    [](const auto& info) {
      std::string n = info.param.file;
      return n.substr(0, n.find('.'));
    });

TEST(Roads, HybridListsTheStreamSectionAfterItsTable) {
  auto doc = open_pdf(read_fixture("hybrid.pdf"));
  const auto& x = doc->xrefs();
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[0].get_pos(6), nullptr);
  const XRefEntry* e = x[1].get_pos(6);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->in_stream);
  EXPECT_EQ(e->stream_objid, 7u);
  EXPECT_EQ(e->offset, 0u);
}

TEST(Roads, StreamFollowsTheTableThatNamesItAndIsReadOnce) {
  // An update to the hybrid file whose table names the same /XRefStm stream
  // and points back at the hybrid table: newest table, the stream, then the
  // older table (whose /XRefStm was visited already).
  std::string data = read_fixture("hybrid.pdf");
  const auto old = open_pdf(data);
  const std::int64_t stm = old->xrefs()[0].trailer.at("XRefStm").as_int();
  const std::size_t old_x = std::stoul(data.substr(data.rfind("startxref") + 10));
  const std::size_t x = data.size();
  data += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 9 /Root 1 0 R /XRefStm " + std::to_string(stm) +
          " /Prev " + std::to_string(old_x) + " >>\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";
  auto doc = open_pdf(data);
  ASSERT_EQ(doc->xrefs().size(), 3u);
  EXPECT_TRUE(doc->xrefs()[0].offsets.empty());
  EXPECT_NE(doc->xrefs()[1].get_pos(6), nullptr);
  EXPECT_NE(doc->xrefs()[2].get_pos(5), nullptr);
  EXPECT_EQ(info_title(*doc), "Fixture");
}

TEST(Roads, IncrementalUpdateKeepsBothInfoDictionariesAndOlderObjects) {
  auto doc = open_pdf(read_fixture("incremental.pdf"));
  ASSERT_EQ(doc->info().size(), 2u);
  EXPECT_EQ(info_title(*doc, 0), "Updated");
  EXPECT_EQ(info_title(*doc, 1), "Fixture");
  // Object 5 exists only in the older section.
  EXPECT_EQ(doc->getobj(5).as_dict().at("BaseFont").as_name(), "Helvetica");
  EXPECT_EQ(doc->get_xref_objids(), (std::vector<std::vector<std::uint32_t>>{{4, 7}, {1, 2, 3, 4, 5, 6}}));
  EXPECT_EQ(doc->get_objids(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(Roads, TruncatedFileWithoutTrailerTakesItsCatalogObject) {
  // The scan finds the objects but no trailer: the object that calls itself
  // the catalog serves (as in mutool; pdfminer.six, pdftotext and qpdf
  // refuse the file). Without one the file is refused.
  const std::string data = read_fixture("truncated.pdf");
  auto doc = open_pdf(data);
  EXPECT_EQ(doc->catalog().at("Pages").as_ref().objid, 2u);
  EXPECT_EQ(doc->page_index().len(), 1u);
  std::string untyped = data;
  untyped.replace(untyped.find("/Type /Catalog"), 14, "/Type /Katalog");
  try {
    open_pdf(untyped);
    ADD_FAILURE() << "opened";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::SyntaxError);
    EXPECT_EQ(e.text(), "no catalog found: no trailer's /Root leads to a dictionary");
  }
}

TEST(Roads, BrokenLengthsFallBackToEndstream) {
  auto doc = open_pdf(read_fixture("broken_length.pdf"));
  const auto contents = first_page_contents(*doc);
  ASSERT_EQ(contents.size(), 2u);
  // /Length beyond the end of the file.
  EXPECT_EQ(contents[0], kContent);
  // /Length naming the stream itself: refused as circular, then searched.
  EXPECT_EQ(contents[1], "(second) Tj");
}

TEST(Roads, DamagedFlateKeepsWhatInflatedBeforeTheDamage) {
  auto doc = open_pdf(read_fixture("damaged_flate.pdf"));
  const auto contents = first_page_contents(*doc);
  ASSERT_EQ(contents.size(), 2u);
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "BT (line %04d) Tj ET\n", i);
    expected += line;
  }
  EXPECT_EQ(contents[0], expected);
  EXPECT_EQ(contents[1], "");  // damaged at its first byte
}

struct Encrypted {
  const char* file;
  const char* password;
};

class EncryptedRoads : public ::testing::TestWithParam<Encrypted> {};

TEST_P(EncryptedRoads, OpenWithUserOrOwnerPassword) {
  auto doc = open_pdf(read_fixture(GetParam().file), 1024, GetParam().password);
  ASSERT_NE(doc->security_handler(), nullptr);
  EXPECT_EQ(info_title(*doc), "Fixture");
  EXPECT_EQ(first_page_contents(*doc).at(0), kContent);
  // Every listed object is there, those at the end of an object stream too.
  for (std::uint32_t objid : doc->get_objids()) EXPECT_NO_THROW(doc->getobj(objid)) << objid;
}

TEST_P(EncryptedRoads, WrongPasswordFailsTheOpening) {
  try {
    open_pdf(read_fixture(GetParam().file), 1024, "wrong");
    FAIL() << "opened with a wrong password";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::EncryptionError);
  }
}

INSTANTIATE_TEST_SUITE_P(Document, EncryptedRoads,
                         ::testing::Values(Encrypted{"encrypted_rc4.pdf", "user"},
                                           Encrypted{"encrypted_aes256.pdf", "owner"},
                                           Encrypted{"encrypted_objstm.pdf", "user"},
                                           // Object streams whose ciphertext ends in CR, LF or space.
                                           Encrypted{"encrypted_objstm_tail_cr_aes128.pdf", "user"},
                                           Encrypted{"encrypted_objstm_tail_lf_aes128.pdf", "user"},
                                           Encrypted{"encrypted_objstm_tail_sp_aes128.pdf", "owner"},
                                           Encrypted{"encrypted_objstm_tail_cr_aes256.pdf", "user"},
                                           Encrypted{"encrypted_objstm_tail_lf_aes256.pdf", "owner"},
                                           Encrypted{"encrypted_objstm_tail_sp_aes256.pdf", "user"}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace vantrel::document
