// The entry points over real documents: text, page lists, streams, images.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "document_test_peer.h"
#include "api/high_level.h"
#include "api/page_run.h"
#include "api/page_stream.h"
#include "api_test_util.h"
#include "corpus_files.h"
#include "sync_util.h"
#include "converter/text_converter.h"
#include "interp/byte_writer.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"
#include "arena/page_arena.h"
#include "document/document.h"
#include "document/page.h"

using Peer = vantrel::document::PDFDocumentTestPeer;

namespace vantrel::api {
namespace {

using high_level::extract_pages_stream;
using high_level::extract_pages_with_document;
using high_level::extract_text_with_document;
using test::eventually;

ExtractOptions pages(std::vector<std::uint64_t> numbers, std::uint64_t maxpages = 0) {
  ExtractOptions o;
  o.page_numbers = std::move(numbers);
  o.maxpages = maxpages;
  return o;
}

// The text one converter writes for the pages in order.
std::string render(const std::vector<layout::LTPage>& pages) {
  auto sink = std::make_unique<interp::StringWriter>();
  interp::StringWriter& out = *sink;
  converter::TextConverter conv(std::move(sink), "utf-8", 1, std::nullopt, false);
  for (const auto& p : pages) conv.receive_layout(p);
  return out.out;
}

std::size_t count_ff(const std::string& s) { return std::count(s.begin(), s.end(), '\f'); }

TEST(ExtractText, OneFormFeedPerPageInPageOrder) {
  auto doc = test::open(test::text_pages_pdf(5));
  const std::string all = extract_text_with_document(doc, {});
  EXPECT_EQ(all, "Page 0\n\n\fPage 1\n\n\fPage 2\n\n\fPage 3\n\n\fPage 4\n\n\f");
  EXPECT_EQ(extract_text_with_document(doc, pages({3, 1, 3})), "Page 1\n\n\fPage 3\n\n\f");
  EXPECT_EQ(extract_text_with_document(doc, pages({}, 0)), "");
  EXPECT_EQ(extract_text_with_document(doc, pages({4, 2, 0}, 2)), "Page 0\n\n\fPage 2\n\n\f");
  ExtractOptions first_two;
  first_two.maxpages = 2;
  EXPECT_EQ(extract_text_with_document(doc, first_two), "Page 0\n\n\fPage 1\n\n\f");
  // Pages without text give their form feed alone; no pages, nothing.
  EXPECT_EQ(extract_text_with_document(test::open(document::pages_test::many_pages_pdf(2)), {}), "\f\f");
  EXPECT_EQ(extract_text_with_document(test::open(document::pages_test::many_pages_pdf(0)), {}), "");
}

// The walk hands pages to the workers while it goes on, so pages before the
// unreadable one are analysed before the walk fails there: its error must
// still be the call's, at every thread count.
TEST(ExtractText, UnreadablePageFailsOnlyWhenSelected) {
  auto doc = test::open(test::text_pages_pdf(6, {3}));
  for (const std::size_t threads : {1u, 2u, 4u}) {
    EXPECT_EQ(extract_text_with_document(doc, pages({5, 0}), threads), "Page 0\n\n\fPage 5\n\n\f");
    try {
      extract_text_with_document(doc, {}, threads);
      ADD_FAILURE() << "no error";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.display(), "PDF syntax error: test fault") << threads << " threads";
    }
  }
}

TEST(PageStream, UnreadablePageArrivesInOrderAfterEarlierPages) {
  auto doc = test::open(test::text_pages_pdf(10, {3}));
  for (std::size_t threads : {1u, 2u, 8u}) {
    PageStream s = stream::extract_pages_stream_from_doc(doc, {}, threads);
    std::vector<std::int32_t> ids;
    std::string error;
    while (auto item = s.next()) {
      if (auto* e = std::get_if<PdfError>(&*item))
        error = e->display();
      else
        ids.push_back(std::get<layout::LTPage>(*item).pageid);
    }
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3})) << threads;
    EXPECT_EQ(error, "PDF syntax error: test fault");
    EXPECT_EQ(s.next(), std::nullopt);
  }
  try {
    extract_pages_with_document(doc, {});
    ADD_FAILURE() << "no error";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.display(), "PDF syntax error: test fault");
  }
}

TEST(PageStream, PageNumbersAreIndexPlusOneAndPagesGoToThePageCache) {
  auto doc = test::open(test::text_pages_pdf(6));
  PageStream s = stream::extract_pages_stream_from_doc(doc, pages({4, 1}), 3);
  std::vector<std::int32_t> ids;
  while (auto item = s.next()) ids.push_back(std::get<layout::LTPage>(*item).pageid);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 5}));
  auto cached = Peer::page_cache_order(*doc);
  std::sort(cached.begin(), cached.end());
  EXPECT_EQ(cached, (std::vector<std::size_t>{1, 4}));
}

// The page stream opens bytes as the document does: the same bytes give
// pages on both roads, or the same error on both.
TEST(ExtractPagesStream, AcceptsTheBytesTheDocumentOpenerAccepts) {
  const std::string pdf = test::text_pages_pdf(2);
  const struct {
    std::string bytes;
    int pages;  // -1: refused
  } cases[] = {
      {pdf, 2},
      {"\n%PDF-1.7\n" + pdf, 2},
      {std::string(247, 'x') + "\n" + pdf, 2},
      {"%\xE2\xE3\xCF\xD3\n" + pdf.substr(pdf.find('\n') + 1), 2},  // no "%PDF-" at all
      {"%PDF-1.", -1},
      {"", -1},
      {"hello world, not a pdf", -1},
  };
  for (const auto& c : cases) {
    std::optional<PdfError> opener_error;
    try {
      (void)document::PDFDocument::new_with_cache(c.bytes, "", 64);
    } catch (const PdfError& e) {
      opener_error = e;
    }
    ASSERT_EQ(opener_error.has_value(), c.pages < 0) << c.bytes.size() << " bytes";
    try {
      PageStream s = extract_pages_stream(std::string_view(c.bytes), std::nullopt);
      int n = 0;
      while (auto item = s.next()) n += std::holds_alternative<layout::LTPage>(*item);
      EXPECT_EQ(n, c.pages) << c.bytes.size() << " bytes";
    } catch (const PdfError& e) {
      ASSERT_TRUE(opener_error) << "refused " << c.bytes.size() << " bytes the document opens: " << e.display();
      EXPECT_EQ(e.kind(), opener_error->kind());
      EXPECT_EQ(e.text(), opener_error->text());
    }
  }
}

TEST(ExtractPages, SecondOpeningSharesTheBytesAndLeavesTheDocumentAlone) {
  auto doc = test::open(test::text_pages_pdf(4));
  const long before = doc->data().buffer().use_count();
  std::vector<layout::LTPage> got = extract_pages_with_document(doc, pages({3, 0}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].pageid, 1);
  EXPECT_EQ(got[1].pageid, 4);
  EXPECT_EQ(render(got), "Page 0\n\n\fPage 3\n\n\f");
  EXPECT_TRUE(Peer::page_cache_order(*doc).empty());  // the given document was not read
  // The copy's holders let go of the shared bytes once its producer ended.
  EXPECT_TRUE(eventually([&] { return doc->data().buffer().use_count() == before; }));
  EXPECT_TRUE(extract_pages_with_document(test::open(document::pages_test::many_pages_pdf(0)), {}).empty());
}

// Bytes owned by something the last holder must release, on whatever thread
// that is (as a Python buffer is): the document outlives the caller's
// handle while workers still read it.
TEST(PageStream, DocumentOwnedByTheStreamIsReleasedByItsLastHolder) {
  // More pages than the channel and the workers can hold, so the producer
  // cannot finish (and let the document go) before anything is read.
  const std::string pdf = test::text_pages_pdf(std::uint32_t(kStreamChannelCapacity) + 40);
  std::atomic<int> released{0};
  auto* copy = new std::string(pdf);
  std::shared_ptr<const void> owner(copy, [&released](const void* p) {
    delete static_cast<const std::string*>(p);
    released++;
  });
  auto bytes = model::SharedBytes::from_owner(
      std::move(owner), reinterpret_cast<const std::uint8_t*>(copy->data()), copy->size());
  std::weak_ptr<const void> producer;
  {
    auto doc = document::PDFDocument::new_from_bytes_with_cache(std::move(bytes), "", 1024);
    PageStream s = stream::extract_pages_stream_from_doc(doc, {}, 4);
    doc.reset();
    EXPECT_EQ(released.load(), 0);
    ASSERT_TRUE(s.next());  // then dropped with most pages unread
    producer = s.producer();
  }
  EXPECT_TRUE(eventually([&] { return producer.expired(); }));
  EXPECT_EQ(released.load(), 1);
}

TEST(ExtractPagesWithImages, DirectoryRules) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vantrel_images_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto doc = test::open(test::text_pages_pdf(3, {1}));
  auto got = high_level::extract_pages_with_images_with_document(doc, pages({2, 0}), (dir / "a" / "b").string());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].pageid, 1);
  EXPECT_EQ(got[1].pageid, 3);
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
  // An existing directory is fine; one below a regular file is an I/O error.
  EXPECT_EQ(high_level::extract_pages_with_images_with_document(doc, pages({0}), (dir / "a").string()).size(), 1u);
  std::ofstream(dir / "file") << "x";
  try {
    high_level::extract_pages_with_images_with_document(doc, {}, (dir / "file" / "sub").string());
    ADD_FAILURE() << "no error";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Io);
  }
  try {
    high_level::extract_pages_with_images_with_document(doc, {}, (dir / "c").string());
    ADD_FAILURE() << "no error";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.text(), "test fault");
  }
  fs::remove_all(dir);
}

// Real files: the same bytes whatever the number of threads, and the same
// as the page list rendered in order.
TEST(CorpusPipelines, ThreadCountDoesNotChangeTheOutput) {
  std::vector<std::filesystem::path> files;
  for (const char* name : {"GeoTopo-komprimiert.pdf"})
    if (auto p = test::corpus_file(name); !p.empty()) files.push_back(p);
  if (files.empty()) GTEST_SKIP() << vantrel::test_corpus::absent(test::corpus_dir() / "**" / "GeoTopo-komprimiert.pdf");
  for (const auto& path : files) {
    auto doc = document::PDFDocument::new_from_mmap_with_cache(model::map_file(path.string()), "", 1024);
    const std::string one = extract_text_with_document(doc, {}, 1);
    EXPECT_EQ(count_ff(one), doc->page_index().len());
    EXPECT_GT(one.size(), 1000u);
    for (std::size_t threads : {2u, 8u}) EXPECT_TRUE(extract_text_with_document(doc, {}, threads) == one) << threads;
    const auto list = extract_pages_with_document(doc, {}, 8);
    EXPECT_TRUE(render(list) == one);
    EXPECT_TRUE(render(extract_pages_with_document(doc, {}, 1)) == one);
    // A selection in any order is the same as those pages of the whole.
    const std::string sel = extract_text_with_document(doc, pages({7, 2, 5, 2}), 8);
    EXPECT_TRUE(sel == render({list[2], list[5], list[7]}));
  }
}

}  // namespace
}  // namespace vantrel::api

namespace vantrel::api {
namespace {

TEST(ProcessPage, GetResultCopiesTheAggregatorsPageAnalysePageMovesIt) {
  auto doc = test::open(test::text_pages_pdf(3));
  auto page = document::PDFPage::get_page_by_index(*doc, 2);
  arena::PageArena arena;
  auto rsrcmgr = interp::PDFResourceManager::with_caching(true);
  layout::PDFPageAggregator agg(layout::LAParams{}, 3, arena);
  run_page(agg, page, doc, rsrcmgr);
  const layout::LTPage copy = agg.get_result();
  EXPECT_TRUE(agg.has_result());
  EXPECT_EQ(copy.pageid, 3);
  arena.reset();
  layout::PDFPageAggregator agg2(layout::LAParams{}, 3, arena);
  const layout::LTPage taken = analyse_page(agg2, page, doc, rsrcmgr);
  EXPECT_FALSE(agg2.has_result());
  EXPECT_EQ(render({taken}), "Page 2\n\n\f");
  EXPECT_EQ(render({copy}), render({taken}));

  arena.reset();
  layout::PDFTableCollector collector(std::nullopt, 3, arena);
  const arena::ArenaPage recorded = high_level::process_page_arena(page, collector, rsrcmgr, doc);
  EXPECT_FALSE(recorded.items.empty());
  EXPECT_FALSE(collector.take_result());  // moved out
}

}  // namespace
}  // namespace vantrel::api

namespace vantrel::api {
namespace {

// The page list opens the document again from its bytes: an encrypted one
// needs its password in the options, and the result does not depend on the
// object cache.
TEST(ExtractPages, ReopeningNeedsThePasswordAndIgnoresCaching) {
  const std::string bytes = document::pages_test::read_file(std::string(VANTREL_SOURCE_DIR) +
                                                            "/tests/fixtures/encryption/r4_aes_128.pdf");
  auto doc = document::PDFDocument::new_with_cache(bytes, "user", 1024);
  ExtractOptions with_password;
  with_password.password = "user";
  const std::string want = render(extract_pages_with_document(doc, with_password));
  EXPECT_EQ(count_ff(want), doc->page_index().len());
  EXPECT_EQ(want, extract_text_with_document(doc, {}));
  with_password.caching = false;
  EXPECT_EQ(render(extract_pages_with_document(doc, with_password)), want);
  // Without it the second opening fails as any opening would.
  EXPECT_THROW(extract_pages_with_document(doc, {}), PdfError);
  // The stream over the open document needs none.
  PageStream s = stream::extract_pages_stream_from_doc(doc, {});
  std::vector<layout::LTPage> got;
  while (auto item = s.next()) got.push_back(std::get<layout::LTPage>(std::move(*item)));
  EXPECT_EQ(render(got), want);
}

}  // namespace
}  // namespace vantrel::api
