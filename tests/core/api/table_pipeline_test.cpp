// Tables of whole documents: the single page, the batch and the stream.

#include <map>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "api/table_stream.h"
#include "api_test_util.h"
#include "sync_util.h"

namespace vantrel::api {
namespace {

// `n` pages of 300 x 200, page i a 2 x 2 grid of stroked rules holding
// "i r c" in each cell, except pages in `bare`, which show the text without
// any rule, and pages in `broken`, which ask test builds to fail them.
std::string grid_pages_pdf(std::uint32_t n, const std::set<std::uint32_t>& bare = {},
                           const std::set<std::uint32_t>& broken = {}) {
  // Objects are keyed by object number: 1 is the catalog, 2 the page tree, 3 the one font all
  // pages share, and page i takes 10 + 2i for its page and the next number for its content, so 30
  // pages end at objects 68 and 69.
  std::map<std::uint32_t, std::string> objs;
  std::string kids;
  objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objs[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t page = 10 + 2 * i, content = page + 1;
    std::string ops;
    // Three horizontal rules at y 180, 140 and 100 run from x 20 to 220, and three vertical rules
    // at x 20, 120 and 220 run from y 180 to 100, which gives a 2 x 2 grid of cells 100 wide and
    // 40 high.
    if (!bare.count(i)) ops = "20 180 m 220 180 l S 20 140 m 220 140 l S 20 100 m 220 100 l S "
                              "20 180 m 20 100 l S 120 180 m 120 100 l S 220 180 m 220 100 l S ";
    // The text of cell (r, c) starts at x 30 + 100c and y 155 - 40r. For row 1, column 1 that is
    // (130, 115), inside the cell bounded by x 120..220 and y 140..100.
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        ops += "BT /F1 10 Tf " + std::to_string(30 + 100 * c) + " " + std::to_string(155 - 40 * r) + " Td (" +
               std::to_string(i) + " " + std::to_string(r) + " " + std::to_string(c) + ") Tj ET ";
    // A broken page carries the fault key instead of a MediaBox, so that page has no media box at
    // all.
    const std::string box = broken.count(i) ? " /VantrelTestFault (test fault)" : " /MediaBox [0 0 300 200]";
    objs[page] = "<< /Type /Page /Parent 2 0 R" + box + " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                 std::to_string(content) + " 0 R >>";
    objs[content] = document::pages_test::stream_body(ops);
    kids += std::to_string(page) + " 0 R ";
  }
  // The page tree is written after the loop because its Kids list needs every page's object
  // number.
  objs[2] = "<< /Type /Pages /Count " + std::to_string(n) + " /Kids [" + kids + "] >>";
  return test::make_pdf(objs);
}

// This geometry matches every generated page's 300 x 200 media box, and `doctop` is passed through
// as the initial doctop.
table::PageGeometry geometry(double doctop = 0.0) {
  table::PageGeometry g;
  g.page_bbox = {0, 0, 300, 200};
  g.mediabox = {0, 0, 300, 200};
  g.initial_doctop = doctop;
  return g;
}

// The table page i must yield is one table of two rows with two cells each. Page 7, for example,
// gives {{"7 0 0", "7 0 1"}, {"7 1 0", "7 1 1"}}.
PageTables expected_grid(std::uint32_t i) {
  const std::string p = std::to_string(i) + " ";
  return {{{p + "0 0", p + "0 1"}, {p + "1 0", p + "1 1"}}};
}

// Page numbers are zero-based indices here: pages({4}) on a five-page file selects the page whose
// text begins with "4".
ExtractOptions pages(std::vector<std::uint64_t> numbers) {
  ExtractOptions o;
  o.page_numbers = std::move(numbers);
  return o;
}

// Returns the display text of the PdfError that `f` throws, or "no error" if it returns normally.
// Other exception types are not caught and pass through.
std::string error_of(const auto& f) {
  try {
    f();
  } catch (const PdfError& e) {
    return e.display();
  }
  return "no error";
}

// Pages 4 and 9 have no rules and give empty results. The same list must come out for 1, 3 and 16
// threads, so results follow page order whichever worker finishes first.
TEST(TablePipelines, BatchAndStreamAreTheSameForAnyThreadCount) {
  auto doc = test::open(grid_pages_pdf(30, {4, 9}));
  const std::vector<table::PageGeometry> geoms(30, geometry());
  std::vector<PageTables> expected;
  for (std::uint32_t i = 0; i < 30; ++i) expected.push_back(i == 4 || i == 9 ? PageTables{} : expected_grid(i));
  for (std::size_t threads : {1u, 3u, 16u}) {
    EXPECT_EQ(high_level::extract_tables_with_document_geometries(doc, {}, {}, geoms, threads), expected) << threads;
    TableStream s = stream::extract_tables_stream_from_doc_with_geometries(doc, {}, {}, geoms, threads);
    std::vector<PageTables> got;
    std::size_t want = 0;
    while (auto item = s.next()) {
      // Each stream item carries its page index first, and the indices must arrive in order 0, 1,
      // 2 and so on.
      EXPECT_EQ(item->first, want++);
      got.push_back(std::get<PageTables>(item->second));
    }
    EXPECT_EQ(got, expected) << threads;
    // Once the stream has ended, further calls keep returning nullopt.
    EXPECT_EQ(s.next(), std::nullopt);
  }
}

TEST(TablePipelines, ExplicitLinesSearchPagesWithoutRules) {
  auto doc = test::open(grid_pages_pdf(2, {0, 1}));
  table::TableSettings s;
  for (double x : {20.0, 120.0, 220.0}) s.explicit_vertical_lines.push_back({table::ExplicitLine::Coord{x}});
  // These positions are measured from the top of the 200-high page: 20, 60 and 100 are where the
  // drawn rules would sit at y 180, 140 and 100 in PDF space.
  for (double y : {20.0, 60.0, 100.0}) s.explicit_horizontal_lines.push_back({table::ExplicitLine::Coord{y}});
  const std::vector<table::PageGeometry> geoms(2, geometry());
  const std::vector<PageTables> expected{expected_grid(0), expected_grid(1)};
  // With explicit lines, both pages without rules give the full grid, so they are searched even
  // though nothing is drawn.
  EXPECT_EQ(high_level::extract_tables_with_document_geometries(doc, {}, s, geoms), expected);
  TableStream st = stream::extract_tables_stream_from_doc_with_geometries(doc, {}, s, geoms);
  std::vector<PageTables> got;
  while (auto item = st.next()) got.push_back(std::get<PageTables>(item->second));
  EXPECT_EQ(got, expected);
  // Without them both pages are skipped by the probe; the single page is searched anyway.
  EXPECT_EQ(high_level::extract_tables_with_document_geometries(doc, {}, {}, geoms),
            (std::vector<PageTables>{{}, {}}));
  table::TableSettings text;
  text.vertical_strategy = "text";
  text.horizontal_strategy = "text";
  text.min_words_vertical = 1;
  // Always lets the probe run, so the batch skips page 1, which has no edges, and returns one
  // empty result even with the text strategy.
  text.probe_policy = table::TableProbePolicy::Always;
  EXPECT_EQ(high_level::extract_tables_with_document_geometries(doc, pages({1}), text, {geometry()}),
            (std::vector<PageTables>{{}}));
  // The single-page call searches the page anyway, and the text strategy does find a table there.
  const PageTables single = high_level::extract_tables_for_page_indexed(doc, 1, geometry(), {}, text);
  EXPECT_FALSE(single.empty());
  // Never turns the probe off, so the batch now has to match the single-page result exactly.
  text.probe_policy = table::TableProbePolicy::Never;
  EXPECT_EQ(high_level::extract_tables_with_document_geometries(doc, pages({1}), text, {geometry()}),
            (std::vector<PageTables>{single}));
}

TEST(TablePipelines, GeometriesPerSelectedPageInBatchPerDocumentPageInStream) {
  auto doc = test::open(grid_pages_pdf(5));
  // The batch wants one geometry per selected page: 3 are selected, so 4 geometries are refused.
  EXPECT_EQ(error_of([&] {
              high_level::extract_tables_with_document_geometries(doc, pages({0, 1, 2}), {},
                                                                  std::vector<table::PageGeometry>(4, geometry()));
            }),
            "decode error: geometry count mismatch: expected 3, got 4");
  // The stream wants one geometry per document page: the file has 5, so 4 are refused.
  EXPECT_EQ(error_of([&] {
              stream::extract_tables_stream_from_doc_with_geometries(doc, {}, {},
                                                                     std::vector<table::PageGeometry>(4, geometry()));
            }),
            "decode error: geometry count mismatch: expected 5, got 4");
  // A crop to the left column tells which geometry a page got.
  table::PageGeometry left = geometry();
  // Cropping to x 0..121 keeps only the left column, whose cells span x 20..120, so each row keeps
  // the single cell "i r 0".
  left.page_bbox = {0, 0, 121, 200};
  left.force_crop = true;
  EXPECT_EQ(high_level::extract_tables_with_document_geometries(doc, pages({4}), {}, {left}),
            (std::vector<PageTables>{{{{"4 0 0"}, {"4 1 0"}}}}));
  std::vector<table::PageGeometry> geoms(5, geometry());
  geoms[3] = left;
  // The selection is given as {3, 1}, yet items come in document order, 1 and then 3. Page 3's
  // single-column result shows it used geoms[3], which is indexed by document page.
  TableStream s = stream::extract_tables_stream_from_doc_with_geometries(doc, pages({3, 1}), {}, geoms);
  auto a = s.next();
  auto b = s.next();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->first, 1u);
  EXPECT_EQ(std::get<PageTables>(a->second), expected_grid(1));
  EXPECT_EQ(b->first, 3u);
  EXPECT_EQ(std::get<PageTables>(b->second), (PageTables{{{"3 0 0"}, {"3 1 0"}}}));
  EXPECT_EQ(s.next(), std::nullopt);
}

TEST(TablePipelines, UnreadablePage) {
  // Only page 3 of the ten is made to fail.
  auto doc = test::open(grid_pages_pdf(10, {}, {3}));
  const std::vector<table::PageGeometry> geoms(10, geometry());
  for (std::size_t threads : {1u, 4u}) {
    // The batch gives no partial result: it throws page 3's error as a whole.
    EXPECT_EQ(error_of([&] { high_level::extract_tables_with_document_geometries(doc, {}, {}, geoms, threads); }),
              "PDF syntax error: test fault");
    TableStream s = stream::extract_tables_stream_from_doc_with_geometries(doc, {}, {}, geoms, threads);
    std::vector<std::size_t> seen;
    std::string error;
    while (auto item = s.next()) {
      if (auto* e = std::get_if<PdfError>(&item->second))
        error = e->display();
      else
        seen.push_back(item->first);
    }
    // The stream delivers pages 0 to 2 and then the error. With 4 threads too, no page after the
    // failing one is delivered.
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(error, "PDF syntax error: test fault");
  }
  // Index 10 is past the last page of a ten-page document.
  EXPECT_EQ(error_of([&] { high_level::extract_tables_for_page_indexed(doc, 10, geometry(), {}, {}); }),
            "invalid argument: page index out of range");
  // An empty selection with no geometries gives an empty list rather than a count mismatch.
  EXPECT_EQ(high_level::extract_tables_with_document_geometries(doc, pages({}), {}, {}), std::vector<PageTables>{});
}

TEST(TablePipelines, DroppedStreamStopsItsWorkers) {
  auto doc = test::open(grid_pages_pdf(200));
  const std::vector<table::PageGeometry> geoms(200, geometry());
  std::weak_ptr<const void> producer;
  {
    TableStream s = stream::extract_tables_stream_from_doc_with_geometries(doc, {}, {}, geoms, 4);
    // One item is taken so that workers are surely running when the stream is dropped at the end
    // of this scope.
    ASSERT_TRUE(s.next());
    producer = s.producer();
  }
  // The weak pointer expires only once every worker has let go of the producer. `eventually` waits
  // up to the hang deadline for that to happen.
  EXPECT_TRUE(test::eventually([&] { return producer.expired(); }));
  {
    // The second stream is dropped without a single call to next, and its workers must stop too.
    TableStream s = stream::extract_tables_stream_from_doc_with_geometries(doc, {}, {}, geoms, 4);
    producer = s.producer();
  }
  EXPECT_TRUE(test::eventually([&] { return producer.expired(); }));
}

}  // namespace
}  // namespace vantrel::api
