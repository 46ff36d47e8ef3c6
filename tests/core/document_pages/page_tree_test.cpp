// The page walk: order, broken and cyclic trees, the object scan, labels,
// and the page index agreeing with the walker item for item.
#include <gtest/gtest.h>

#include "document/page_index.h"
#include "document/page_tree.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "pages_pdf.h"

namespace vantrel::document {
namespace {

using pages_test::open_objects;

// One walk item: the page number, or the error text with its number.
struct Item {
  std::uint32_t pageid = 0;  // 0 for an error item
  std::string error;
  std::optional<std::string> label;
  friend bool operator==(const Item&, const Item&) = default;
};

std::vector<Item> walk(const PDFDocument& doc) {
  std::vector<Item> out;
  PageIterator it = PDFPage::create_pages(doc);
  for (;;) {
    try {
      auto page = it.next();
      if (!page) break;
      out.push_back(Item{page->pageid, "", page->label});
    } catch (const PdfError& e) {
      out.push_back(Item{0, e.text(), std::nullopt});
    }
  }
  // Finished stays finished.
  EXPECT_FALSE(it.next());
  EXPECT_FALSE(it.next());
  return out;
}

std::vector<std::uint32_t> ids(const std::vector<Item>& items) {
  std::vector<std::uint32_t> out;
  for (const Item& i : items) out.push_back(i.pageid);
  return out;
}

// The walker and the index list the same pages with the same labels, and
// the index's pages build exactly where the walker's did.
void expect_index_agrees(const PDFDocument& doc, const std::vector<Item>& walked) {
  const PageIndex& index = doc.page_index();
  ASSERT_EQ(index.len(), walked.size());
  for (std::size_t i = 0; i < walked.size(); ++i) {
    if (!walked[i].error.empty()) {
      EXPECT_THROW(PDFPage::get_page_by_index(doc, i), PdfError) << i;
    } else {
      EXPECT_EQ(index.pages[i].objid, walked[i].pageid) << i;
      EXPECT_EQ(index.pages[i].label, walked[i].label) << i;
      EXPECT_EQ(PDFPage::get_page_by_index(doc, i).pageid, walked[i].pageid) << i;
    }
  }
}

constexpr const char* kPage = "<< /Type /Page /MediaBox [0 0 1 1] >>";

TEST(PageWalk, TreesGiveTheirPagesInDocumentOrder) {
  struct Case {
    const char* name;
    std::map<std::uint32_t, std::string> objects;
    std::vector<std::uint32_t> pages;
  };
  const std::vector<Case> cases = {
      {"nested",
       {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R 7 0 R] >>"}, {3, kPage},
        {4, "<< /Type /Pages /Kids [5 0 R 6 0 R] >>"}, {5, kPage}, {6, kPage}, {7, kPage}},
       {3, 5, 6, 7}},
      {"kids contain their own node and a page twice",
       {{2, "<< /Type /Pages /Kids [3 0 R 2 0 R 4 0 R 3 0 R] >>"}, {3, kPage},
        {4, "<< /Type /Pages /Kids [2 0 R 5 0 R 3 0 R] >>"}, {5, kPage}},
       {3, 5}},
      {"integer kids and a page typed with lower-case type",
       {{2, "<< /Type /Pages /Kids [3 0 R 4 (x) 5] >>"}, {3, kPage}, {4, kPage},
        {5, "<< /type /Page /MediaBox [0 0 1 1] >>"}},
       {3, 4, 5}},
      // Integers no object number can be name nothing: -4294967290 and
      // 4294967302 are not object 6 (their low 32 bits).
      {"integer kids outside the object numbers",
       {{2, "<< /Type /Pages /Kids [3 0 R -4294967290 4294967302 0 -1 4 0 R] >>"}, {3, kPage}, {4, kPage},
        {6, kPage}},
       {3, 4}},
      {"a node typed by a string is skipped with its kids",
       {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] >>"}, {3, "<< /Type (Pages) /Kids [5 0 R] >>"},
        {4, kPage}, {5, kPage}},
       {4}},
      {"missing kids and kids of the wrong kind are skipped",
       {{2, "<< /Type /Pages /Kids [9 0 R 3 0 R 4 0 R 5 0 R 6 0 R] >>"}, {3, "[1 2]"}, {4, "<< >>"},
        {5, "<< /Type /Pages /Kids 8 0 R >>"}, {6, kPage}, {8, "(not an array)"}},
       {6}},
      {"kids given by reference",
       {{2, "<< /Type /Pages /Kids 3 0 R >>"}, {3, "[5 0 R 4 0 R]"}, {4, kPage}, {5, kPage}},
       {5, 4}},
      {"nodes without a type are inner nodes with /Kids, pages without",
       {{2, "<< /Kids [3 0 R 4 0 R 6 0 R] >>"}, {3, "<< /MediaBox [0 0 1 1] >>"},
        {4, "<< /Zype /Pages /Kids [5 0 R] >>"}, {5, "<< /Zype /Page /MediaBox [0 0 1 1] >>"},
        {6, "<< /Count 0 >>"}},
       {3, 5}},
      {"a type given by reference reads as in place; one that does not resolve says nothing",
       {{2, "<< /Type 8 0 R /Kids [3 0 R 4 0 R 6 0 R] >>"}, {3, "<< /Type 9 0 R /MediaBox [0 0 1 1] >>"},
        {4, "<< /Type 10 0 R /Kids [5 0 R] >>"}, {5, kPage}, {6, "<< /Type 99 0 R /MediaBox [0 0 1 1] >>"},
        {8, "/Pages"}, {9, "/Page"}, {10, "/Font"}},
       {3, 6}},
      {"nodes written inside /Kids are read in place, pages without a number",
       {{2, "<< /Type /Pages /Kids [3 0 R << /Type /Page /MediaBox [0 0 1 1] >> << /Kids [4 0 R] >> << >>] >>"},
        {3, kPage}, {4, kPage}},
       {3, 0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto objs = c.objects;
    objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    auto doc = open_objects(objs);
    auto items = walk(*doc);
    EXPECT_EQ(ids(items), c.pages);
    expect_index_agrees(*doc, items);
  }
}

TEST(PageWalk, ObjectScanWhenTheTreeReachesNoPage) {
  struct Case {
    const char* name;
    std::map<std::uint32_t, std::string> objects;
    std::vector<Item> items;
  };
  const std::vector<Case> cases = {
      // A scan-found page without a /Parent inherits nothing (page 4
      // without a box of its own is US Letter); page 5's "/type" does not
      // make a page.
      {"direct /Pages dictionary",
       {{1, "<< /Type /Catalog /Pages << /Type /Pages /Kids [4 0 R 3 0 R] /MediaBox [0 0 5 5] >> >>"},
        {3, kPage}, {4, "<< /Type /Page >>"}, {5, "<< /type /Page /MediaBox [0 0 1 1] >>"}},
       {{3, "", {}}, {4, "", {}}}},
      {"all kids unreadable",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [8 0 R 9 0 R] >>"}, {6, kPage},
        {7, kPage}},
       {{6, "", {}}, {7, "", {}}}},
      {"no /Pages at all", {{1, "<< /Type /Catalog >>"}, {4, kPage}}, {{4, "", {}}}},
      {"nothing anywhere", {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages >>"}}, {}},
      // A page node was reached (a page without a media box is still one),
      // so the scan does not run.
      {"a reached page without media box is the tree walk's, without a scan",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [3 0 R] >>"},
        {3, "<< /Type /Page >>"}, {4, kPage}},
       {{3, "", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = open_objects(c.objects);
    auto items = walk(*doc);
    EXPECT_EQ(items, c.items);
    expect_index_agrees(*doc, items);
  }
}

TEST(PageWalk, AnUnreadableRootIsAnErrorWhenNoPageIsFoundAnywhere) {
  struct Case {
    const char* name;
    std::map<std::uint32_t, std::string> objects;
    std::vector<Item> items;
  };
  const std::vector<Case> cases = {
      {"missing root",
       {{1, "<< /Type /Catalog /Pages 9 0 R >>"}},
       {{0, "the page tree root (object 9) cannot be read: PDF object not found: 9", {}}}},
      {"root of another kind",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "[3 0 R]"}},
       {{0, "the page tree root (object 2) cannot be read: it is not a dictionary (array)", {}}}},
      // Pages the object scan finds still read, and an empty tree is none.
      {"missing root, a page elsewhere", {{1, "<< /Type /Catalog /Pages 9 0 R >>"}, {4, kPage}}, {{4, "", {}}}},
      {"empty tree", {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] >>"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = open_objects(c.objects);
    EXPECT_EQ(walk(*doc), c.items);
    if (c.items.empty() || c.items[0].error.empty()) {
      EXPECT_EQ(doc->page_index().len(), c.items.size());
    } else {
      // The index fails alike, every time it is asked.
      for (int again = 0; again < 2; ++again) {
        try {
          doc->page_index();
          ADD_FAILURE() << "no error";
        } catch (const PdfError& e) {
          EXPECT_EQ(e.text(), c.items[0].error);
        }
      }
    }
  }
}

// Pages that the walk does not reach from /Pages inherit along their /Parent
// links as the walk would give them, within its bounds; the walker, the
// index's pages and its media boxes agree.
TEST(PageWalk, PagesOutsideTheTreeInheritAlongTheirParents) {
  struct Case {
    const char* name;
    std::map<std::uint32_t, std::string> objects;
    Box mediabox;
    std::int64_t rotate;
    bool resources;
  };
  const std::string inner = "<< /Type /Pages /Parent 6 0 R /MediaBox [0 0 2 2] /Resources << /Font << >> >> >>";
  const std::string top = "<< /Type /Pages /MediaBox [0 0 9 9] /Rotate 90 >>";
  const Box letter{0, 0, 612, 792};
  std::vector<Case> cases = {
      {"nearest value wins, the catalog's at the top",
       {{1, "<< /Type /Catalog /CropBox [0 0 1 1] >>"}, {3, "<< /Type /Page /Parent 5 0 R >>"}, {5, inner}, {6, top}},
       {0, 0, 2, 2}, 90, true},
      {"/Pages naming nothing", {{1, "<< /Type /Catalog /Pages 99 0 R >>"}, {3, "<< /Type /Page /Parent 5 0 R >>"},
                                 {5, inner}, {6, top}},
       {0, 0, 2, 2}, 90, true},
      {"/Pages naming the page", {{1, "<< /Type /Catalog /Pages 3 0 R >>"}, {3, "<< /Type /Page /Parent 5 0 R >>"},
                                  {5, inner}, {6, top}},
       {0, 0, 2, 2}, 90, true},
      {"a page's own entries stand", {{1, "<< /Type /Catalog >>"},
                                      {3, "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 4 4] /Rotate 0 >>"},
                                      {5, inner}, {6, top}},
       {0, 0, 4, 4}, 0, true},
      {"a cycle of parents ends", {{1, "<< /Type /Catalog >>"}, {3, "<< /Type /Page /Parent 5 0 R >>"},
                                   {5, "<< /Type /Pages /Parent 6 0 R >>"},
                                   {6, "<< /Type /Pages /Parent 5 0 R /Rotate 180 >>"}},
       letter, 180, false},
      {"a parent that is a page gives nothing", {{1, "<< /Type /Catalog /Rotate 90 >>"},
                                                 {3, "<< /Type /Page /Parent 4 0 R >>"},
                                                 {4, "<< /Type /Page /MediaBox [0 0 2 2] >>"}},
       letter, 0, false},
      {"a parent above a page is not read", {{1, "<< /Type /Catalog >>"}, {3, "<< /Type /Page /Parent 5 0 R >>"},
                                             {5, "<< /Type /Pages /Parent 4 0 R /Rotate 270 >>"},
                                             {4, "<< /Type /Page /Parent 6 0 R >>"}, {6, top}},
       letter, 270, false},
      {"a parent that names nothing gives nothing, nor the catalog",
       {{1, "<< /Type /Catalog /Rotate 90 >>"}, {3, "<< /Type /Page /Parent 9 0 R >>"}}, letter, 0, false},
      {"a parent written in place gives nothing",
       {{1, "<< /Type /Catalog >>"}, {3, "<< /Type /Page /Parent << /Type /Pages /Rotate 90 >> >>"}}, letter, 0,
       false},
  };
  // A chain deeper than the walk reads: the nearest kMaxTreeDepth parents
  // count, as a page that deep in a tree would get them.
  std::map<std::uint32_t, std::string> deep = {{1, "<< /Type /Catalog >>"}, {3, "<< /Type /Page /Parent 100 0 R >>"}};
  for (std::uint32_t n = 100; n < 100 + 2 * limits::kMaxTreeDepth; ++n)
    deep[n] = "<< /Type /Pages /Parent " + std::to_string(n + 1) + " 0 R >>";
  deep[100 + limits::kMaxTreeDepth - 1] = "<< /Type /Pages /Parent 500 0 R /Rotate 90 >>";
  deep[100 + limits::kMaxTreeDepth] = "<< /Type /Pages /MediaBox [0 0 2 2] /Rotate 180 >>";
  cases.push_back({"a deep chain of parents is cut", deep, letter, 90, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = open_objects(c.objects);
    PageIterator it(*doc);
    auto page = it.next();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageid, 3u);
    EXPECT_EQ(page->mediabox, c.mediabox);
    EXPECT_EQ(page->rotate, c.rotate);
    EXPECT_EQ(page->attrs.contains(std::string_view("Resources")), c.resources);
    // The catalog's box reaches only pages with a readable parent.
    const bool catalog_box = c.objects.at(1).find("CropBox") != std::string::npos;
    EXPECT_EQ(page->cropbox, catalog_box ? (Box{0, 0, 1, 1}) : c.mediabox);
    const PDFPage indexed = PDFPage::get_page_by_index(*doc, 0);
    EXPECT_EQ(indexed.mediabox, c.mediabox);
    EXPECT_EQ(indexed.rotate, c.rotate);
    EXPECT_EQ(indexed.attrs, page->attrs);
    EXPECT_EQ(doc->page_mediaboxes().front(), c.mediabox);
  }
}

TEST(PageWalk, CatalogAttributesReachEveryPage) {
  auto doc = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R /MediaBox [0 0 7 7] /Rotate 90 >>"},
                           {2, "<< /Type /Pages /Kids [3 0 R] >>"},
                           {3, "<< /Type /Page >>"}});
  PageIterator it(*doc);
  auto page = it.next();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->mediabox, (Box{0, 0, 7, 7}));
  EXPECT_EQ(page->rotate, 90);
}

TEST(PageWalk, LabelsGoOnePerPageNodeInWalkOrder) {
  // Four page nodes; the third has no media box, and is a page like the
  // others.
  std::map<std::uint32_t, std::string> objs = {
      {1, "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >> 2 << /S /D >>] >> >>"},
      {2, "<< /Type /Pages /Count 4 /Kids [3 0 R 4 0 R 5 0 R 6 0 R] >>"},
      {3, kPage}, {4, kPage}, {5, "<< /Type /Page >>"}, {6, kPage}};
  auto doc = open_objects(objs);
  auto items = walk(*doc);
  const std::vector<Item> expected = {
      {3, "", "i"}, {4, "", "ii"}, {5, "", "1"}, {6, "", "2"}};
  EXPECT_EQ(items, expected);
  expect_index_agrees(*doc, items);
  EXPECT_EQ(doc->page_index().pages[2].label, "1");

  // Labels that run out (here /Count 2) leave the rest of the pages without.
  objs[2] = "<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R 6 0 R] >>";
  doc = open_objects(objs);
  items = walk(*doc);
  EXPECT_EQ(items, (std::vector<Item>{{3, "", "i"}, {4, "", "ii"}, {6, "", {}}}));
  expect_index_agrees(*doc, items);
}

// A chain of /Pages nodes deeper than a file should ever need: the walk stays
// bounded, and the walker and the index still agree.
TEST(PageWalk, DeepChainsAreCut) {
  std::map<std::uint32_t, std::string> objs = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
  const std::uint32_t depth = 200;
  for (std::uint32_t n = 2; n < 2 + depth; ++n)
    objs[n] = "<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R " + std::to_string(1000 + n) +
              " 0 R] /MediaBox [0 0 1 1] >>";
  objs[2 + depth] = kPage;
  for (std::uint32_t n = 2; n < 2 + depth; ++n) objs[1000 + n] = kPage;
  auto doc = open_objects(objs);
  auto items = walk(*doc);
  // Nodes up to 64 levels below the root still give their kids: the side
  // pages of objects 2..65, deepest first.
  ASSERT_EQ(items.size(), limits::kMaxTreeDepth);
  EXPECT_EQ(items.front().pageid, 1065u);
  EXPECT_EQ(items.back().pageid, 1002u);
  expect_index_agrees(*doc, items);
}

TEST(PageWalk, SharedKidsArraysCannotMakeTheWalkQuadratic) {
  // Thousands of /Pages nodes name one long Kids array by reference, so each
  // would read the whole array again: a few megabytes of such a file would
  // keep the walk busy for minutes. The walk reads a bounded number of kids in
  // all, then ends as if the tree stopped there: the pages met so far are
  // kept, the last page of the root is not reached.
  const std::uint32_t nodes = 6000, shared_len = 3000;
  static_assert(std::uint64_t{6000} * 3000 > limits::kMaxPageTreeKids);
  std::map<std::uint32_t, std::string> objs = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {4, kPage},
                                               {5, kPage},
                                               {6, kPage}};
  std::string root = "<< /Type /Pages /Kids [4 0 R";
  for (std::uint32_t n = 10; n < 10 + nodes; ++n) {
    root += " " + std::to_string(n) + " 0 R";
    objs[n] = "<< /Type /Pages /Kids 3 0 R >>";
  }
  objs[2] = root + " 5 0 R] >>";
  std::string shared = "[";
  for (std::uint32_t i = 0; i < shared_len; ++i) shared += "6 0 R ";
  objs[3] = shared + "]";
  auto doc = open_objects(objs);
  auto items = walk(*doc);
  EXPECT_EQ(ids(items), (std::vector<std::uint32_t>{4, 6}));
  expect_index_agrees(*doc, items);
}

}  // namespace
}  // namespace vantrel::document
