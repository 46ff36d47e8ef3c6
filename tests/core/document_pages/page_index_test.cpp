// The page index (lookup by position, media boxes) and the page cache.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "document/page_cache.h"
#include "document_test_peer.h"
#include "document/page_index.h"
#include "error/error.h"
#include "pages_pdf.h"

using Peer = vantrel::document::PDFDocumentTestPeer;

namespace vantrel::document {
namespace {

using pages_test::open_objects;

// Only PdfError is caught here, so any other exception type propagates out of the test.
void expect_error(const std::function<void()>& f, ErrorKind kind, const std::string& text) {
  try {
    f();
    ADD_FAILURE() << "no error; expected " << text;
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), kind) << e.what();
    EXPECT_EQ(e.text(), text);
  }
}

// There are twelve kids but /Count 10: page_count reports the stated 10 while the index holds all
// 12, so index 11 is object 10 + 11 = 21 and index 12 is out of range.
TEST(PageIndex, CountsWhatTheTreeHoldsNotWhatCountSays) {
  std::map<std::uint32_t, std::string> objs = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
  std::string kids;
  for (std::uint32_t i = 0; i < 12; ++i) {
    objs[10 + i] = "<< /Type /Page /MediaBox [0 0 1 " + std::to_string(i + 1) + "] >>";
    kids += std::to_string(10 + i) + " 0 R ";
  }
  objs[2] = "<< /Type /Pages /Count 10 /Kids [" + kids + "] >>";
  auto doc = open_objects(objs);
  EXPECT_EQ(doc->page_count(), 10u);
  EXPECT_EQ(doc->page_index().len(), 12u);
  EXPECT_EQ(PDFPage::get_page_by_index(*doc, 11).pageid, 21u);
  expect_error([&] { PDFPage::get_page_by_index(*doc, 12); }, ErrorKind::InvalidArgument,
               "page index out of range");
  // Built once: the same index every time.
  EXPECT_EQ(&doc->page_index(), &doc->page_index());
}

TEST(PageIndex, MediaBoxes) {
  // Page 3 (index 2) inherits; page index 3 has an unreadable own box that
  // hides the inherited one, and is US Letter.
  std::map<std::uint32_t, std::string> objs = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /MediaBox [0 0 595 842] >>"},
      {3, "<< /Type /Page /MediaBox [0 0 612 792] >>"},
      {4, "<< /Type /Page /MediaBox 7 0 R >>"},
      {5, "<< /Type /Page >>"},
      {6, "<< /Type /Page /MediaBox [0 0 612] >>"},
      {7, "[1 2 3 4]"}};
  // Object 3 uses its own box, object 4's box comes through reference 7, object 5 inherits its
  // parent's A4 box, and object 6's three numbers read as US Letter.
  auto doc = open_objects(objs);
  EXPECT_EQ(doc->page_mediaboxes(),
            (std::vector<Box>{{0, 0, 612, 792}, {1, 2, 3, 4}, {0, 0, 595, 842}, {0, 0, 612, 792}}));

  // A box with inverted corners is kept as written, not reordered.
  objs[6] = "<< /Type /Page /MediaBox [612 792 0 0] >>";
  doc = open_objects(objs);
  EXPECT_EQ(doc->page_mediaboxes(),
            (std::vector<Box>{{0, 0, 612, 792}, {1, 2, 3, 4}, {0, 0, 595, 842}, {612, 792, 0, 0}}));

  // Pages found by the object scan have no inheritance: US Letter without
  // a box of their own.
  doc = open_objects({{1, "<< /Type /Catalog >>"},
                      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /MediaBox [0 0 5 5] >>"},
                      {3, "<< /Type /Page /MediaBox [0 0 1 1] >>"},
                      {4, "<< /Type /Page >>"}});
  EXPECT_EQ(doc->page_mediaboxes(), (std::vector<Box>{{0, 0, 1, 1}, {0, 0, 612, 792}}));
}

// Sixty-five inserts into a capacity of 64 evict index 0; reading index 1 refreshes it, so the
// next insert evicts index 2 instead.
TEST(PageCache, LeastRecentlyUsedOf64) {
  PageCache cache(PageCache::kDocumentCapacity);
  auto page = [](std::uint32_t id) {
    auto p = std::make_shared<PDFPage>();
    p->pageid = id;
    return SharedPage(p);
  };
  for (std::size_t i = 0; i <= 64; ++i) cache.insert(i, page(static_cast<std::uint32_t>(i)));
  EXPECT_EQ(cache.size(), 64u);
  EXPECT_FALSE(cache.get(0));
  ASSERT_TRUE(cache.get(1));  // now the newest
  cache.insert(65, page(65));
  EXPECT_TRUE(cache.get(1));
  EXPECT_FALSE(cache.get(2));

  // Storing an index again keeps one entry, the newest, with the new page.
  cache.insert(5, page(500));
  EXPECT_EQ(cache.size(), 64u);
  EXPECT_EQ(cache.order().back(), 5u);
  EXPECT_EQ(cache.get(5)->pageid, 500u);

  // A capacity of zero stores nothing.
  PageCache none(0);
  none.insert(1, page(1));
  EXPECT_FALSE(none.get(1));
}

// The object cache size is 0, yet pages are still cached by the page cache.
TEST(PageCache, DocumentCachesPagesEvenWithoutAnObjectCache) {
  auto doc = PDFDocument::new_with_cache(pages_test::many_pages_pdf(70), "", 0);
  SharedPage first = doc->get_page_cached(3);
  EXPECT_EQ(doc->get_page_cached(3), first);  // the same shared page
  EXPECT_EQ(first->mediabox, (Box{0, 0, 612, 792}));
  // Index 3 is read first, then indices 0 to 69 in order; the last 64 are kept, so entries 6 to 69
  // remain and the oldest is 6.
  for (std::size_t i = 0; i < 70; ++i) doc->get_page_cached(i);
  EXPECT_EQ(Peer::page_cache_order(*doc).size(), 64u);
  EXPECT_EQ(Peer::page_cache_order(*doc).front(), 6u);
  EXPECT_NE(doc->get_page_cached(3), first);  // evicted and rebuilt; the old one lives on
  // The generated pages start at object 3, so index 3 is object 6, and the evicted shared page
  // still holds that value.
  EXPECT_EQ(first->pageid, 6u);

  // A failing page is not cached.
  doc = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Kids [3 0 R] >>"},
                      {3, "<< /Type /Page /VantrelTestFault (test fault) >>"}});
  // Building the faulting page throws, and nothing is inserted into the cache.
  EXPECT_THROW(doc->get_page_cached(0), PdfError);
  EXPECT_TRUE(Peer::page_cache_order(*doc).empty());
}

TEST(PageCache, ManyThreadsShareOneDocument) {
  auto doc = PDFDocument::new_with_cache(pages_test::many_pages_pdf(200), "", 16);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < 400; ++k) {
        // Because 7 and 200 share no factor, each thread steps through all 200 indices twice. For
        // example, t = 1 and k = 0 gives index 13, which expects page 16.
        const std::size_t i = (k * 7 + static_cast<std::size_t>(t) * 13) % 200;
        try {
          if (doc->get_page_cached(i)->pageid != 3 + i) ++wrong;
        } catch (...) {
          ++wrong;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  // The index still holds all 200 pages after the concurrent lookups.
  EXPECT_EQ(doc->page_index().len(), 200u);
}

}  // namespace
}  // namespace vantrel::document
