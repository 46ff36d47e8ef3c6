// The committed page fixtures, the sample corpus's page counts and a large
// generated document.
#include <filesystem>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "document/page_index.h"
#include "document/page_labels.h"
#include "document/page_tree.h"
#include "error/error.h"
#include "pages_pdf.h"
#include "corpus_files.h"

namespace vantrel::document {
namespace {

using pages_test::fixture;

std::shared_ptr<PDFDocument> open_fixture(const char* name) {
  const std::string bytes = fixture(name);
  EXPECT_FALSE(bytes.empty()) << name;
  return pages_test::open(bytes);
}

// Page numbers the walker yields, 0 standing for an error item.
std::vector<std::uint32_t> walked_ids(const PDFDocument& doc) {
  std::vector<std::uint32_t> out;
  PageIterator it(doc);
  for (;;) {
    try {
      auto p = it.next();
      if (!p) return out;
      out.push_back(p->pageid);
    } catch (const PdfError&) {
      out.push_back(0);
    }
  }
}

std::vector<std::uint32_t> index_ids(const PDFDocument& doc) {
  std::vector<std::uint32_t> out;
  for (const PageRef& r : doc.page_index().pages) out.push_back(r.objid);
  return out;
}

TEST(PageFixtures, Inheritance) {
  auto doc = open_fixture("inheritance.pdf");
  EXPECT_EQ(walked_ids(*doc), (std::vector<std::uint32_t>{5, 6, 9}));
  EXPECT_EQ(doc->page_count(), 3u);
  const PDFPage a = PDFPage::get_page_by_index(*doc, 0);
  EXPECT_EQ(a.mediabox, (Box{0, 0, 595, 842}));
  EXPECT_EQ(a.cropbox, (Box{10, 10, 585, 832}));
  EXPECT_EQ(a.rotate, 90);
  EXPECT_TRUE(a.resources.contains("Font"));
  EXPECT_EQ(a.get_contents(*doc), (std::vector<std::string>{"BT /F1 12 Tf (inherited) Tj ET"}));
  const PDFPage b = PDFPage::get_page_by_index(*doc, 1);
  EXPECT_EQ(b.mediabox, (Box{0, 0, 300, 400}));
  EXPECT_EQ(b.cropbox, (Box{10, 10, 585, 832}));
  EXPECT_EQ(b.rotate, 270);
  EXPECT_TRUE(b.resources.empty());
  const PDFPage c = PDFPage::get_page_by_index(*doc, 2);
  EXPECT_EQ(c.cropbox, c.mediabox);
  EXPECT_EQ(c.rotate, 180);  // from the catalog
  EXPECT_EQ(doc->page_mediaboxes(), (std::vector<Box>{{0, 0, 595, 842}, {0, 0, 300, 400}, {0, 0, 595, 842}}));
}

TEST(PageFixtures, BrokenTrees) {
  struct Case {
    const char* file;
    std::vector<std::uint32_t> pages;
  };
  const Case cases[] = {
      {"kids_missing.pdf", {5}},
      {"kids_cycle.pdf", {3, 5}},
      {"page_without_mediabox.pdf", {3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto doc = open_fixture(c.file);
    const auto walked = walked_ids(*doc);
    EXPECT_EQ(walked, c.pages);
    ASSERT_EQ(doc->page_index().len(), walked.size());
    for (std::size_t i = 0; i < walked.size(); ++i)
      if (walked[i] != 0) {
        EXPECT_EQ(doc->page_index().pages[i].objid, walked[i]);
      }
  }
  // The page without a media box is US Letter; its neighbours keep theirs.
  auto doc = open_fixture("page_without_mediabox.pdf");
  EXPECT_EQ(PDFPage::get_page_by_index(*doc, 1).mediabox, (Box{0, 0, 612, 792}));
  EXPECT_EQ(doc->page_mediaboxes(), (std::vector<Box>{{0, 0, 612, 792}, {0, 0, 612, 792}, {0, 0, 612, 792}}));
}

TEST(PageFixtures, LabelsOfEveryStyle) {
  auto doc = open_fixture("labels_all_styles.pdf");
  const std::vector<std::string> expected = {"iii", "iv", "IX", "X", "p-7", "p-8", "Z", "AA", "\xC3\xA9" "az",
                                             "\xC3\xA9" "ba"};
  std::vector<std::string> labels;
  PageLabels it = doc->get_page_labels();
  while (auto l = it.next()) labels.push_back(*l);
  EXPECT_EQ(labels, expected);
  PageIterator walk(*doc);
  for (const std::string& label : expected) {
    auto page = walk.next();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->label, label);
  }
  EXPECT_EQ(PDFPage::get_page_by_index(*doc, 9).label, expected[9]);
}

TEST(PageFixtures, TenThousandPages) {
  constexpr std::uint32_t kPages = 10000;
  auto doc = pages_test::open(pages_test::many_pages_pdf(kPages));
  EXPECT_EQ(doc->page_count(), kPages);
  ASSERT_EQ(doc->page_index().len(), kPages);
  EXPECT_EQ(doc->page_index().pages.back().objid, 3 + kPages - 1);
  const auto boxes = doc->page_mediaboxes();
  ASSERT_EQ(boxes.size(), kPages);
  EXPECT_EQ(boxes[kPages - 1], (Box{0, 0, 612, 792}));
  EXPECT_EQ(walked_ids(*doc), index_ids(*doc));
  EXPECT_EQ(doc->get_page_cached(kPages - 1)->pageid, 3 + kPages - 1);
}

// Each entry of the corpus listing that names a page count: the path and
// the count. The listing is flat objects of simple values, so reading the
// "path" and "pages" values of each {...} is enough.
std::vector<std::pair<std::string, std::size_t>> listed_page_counts(const std::string& json) {
  std::vector<std::pair<std::string, std::size_t>> out;
  auto value_at = [&](std::size_t from, std::size_t to, std::string_view key) -> std::optional<std::size_t> {
    const std::size_t k = json.find("\"" + std::string(key) + "\"", from);
    if (k == std::string::npos || k >= to) return std::nullopt;
    const std::size_t colon = json.find(':', k);
    return json.find_first_not_of(" \t\r\n", colon + 1);
  };
  std::size_t pos = 0;
  while ((pos = json.find("\"path\"", pos)) != std::string::npos) {
    const std::size_t end = json.find('}', pos);
    const auto path_at = value_at(pos, end, "path");
    const auto pages_at = value_at(pos, end, "pages");
    if (path_at && pages_at && json[*path_at] == '"') {
      const std::size_t close = json.find('"', *path_at + 1);
      out.emplace_back(json.substr(*path_at + 1, close - *path_at - 1), std::stoul(json.substr(*pages_at)));
    }
    pos = end;
  }
  return out;
}

TEST(PageCorpus, PageCountsMatchTheListing) {
  const std::string root = std::string(VANTREL_CORPUS_DIR) + "/py-pdf-samples/";
  const std::string json = pages_test::read_file(root + "files.json");
  if (json.empty()) GTEST_SKIP() << vantrel::test_corpus::absent(root + "files.json");
  const auto listed = listed_page_counts(json);
  ASSERT_GT(listed.size(), 20u);
  std::size_t checked = 0;
  for (const auto& [path, pages] : listed) {
    SCOPED_TRACE(path);
    if (!std::filesystem::exists(root + path)) continue;
    // The one encrypted sample opens with its user password.
    const char* password = path.find("password") != std::string::npos ? "openpassword" : "";
    auto doc = PDFDocument::new_from_mmap_with_cache(model::map_file(root + path), password, 1024);
    EXPECT_EQ(walked_ids(*doc), index_ids(*doc));
    if (path.find("unreadablemetadata") != std::string::npos) {
      // Its main cross-reference table is overwritten with zero bytes, so
      // only the first-page section of this linearized file loads (a section
      // loaded means no object scan): the tree's root and first page are
      // found, the other kids are not.
      EXPECT_EQ(doc->page_index().len(), 1u);
      continue;
    }
    EXPECT_EQ(doc->page_count(), pages);
    EXPECT_EQ(doc->page_index().len(), pages);
    EXPECT_NO_THROW(doc->page_mediaboxes());
    ++checked;
  }
  EXPECT_GT(checked, 20u);
}

}  // namespace
}  // namespace vantrel::document
