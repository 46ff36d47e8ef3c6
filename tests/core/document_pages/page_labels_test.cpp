// Page labels: number trees, numbering styles, prefixes, the page count and
// the bounds a hostile file cannot push past.
#include <gtest/gtest.h>

#include "document/page_index.h"
#include "document/page_labels.h"
#include "document/page_tree.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "pages_pdf.h"

namespace vantrel::document {
namespace {

// A document of `pages` pages whose catalog has /PageLabels `labels` (empty:
// none) and whose page tree root has `count` as its /Count entry.
std::shared_ptr<PDFDocument> labelled_doc(const std::string& labels, std::size_t pages, const std::string& count,
                                          std::map<std::uint32_t, std::string> extra = {}) {
  std::string kids;
  for (std::size_t i = 0; i < pages; ++i) {
    extra[static_cast<std::uint32_t>(100 + i)] = "<< /Type /Page /MediaBox [0 0 1 1] >>";
    kids += std::to_string(100 + i) + " 0 R ";
  }
  extra[1] = "<< /Type /Catalog /Pages 2 0 R " + (labels.empty() ? "" : "/PageLabels " + labels) + " >>";
  extra[2] = "<< /Type /Pages /Kids [" + kids + "] " + (count.empty() ? "" : "/Count " + count) + " >>";
  return pages_test::open_objects(extra);
}

std::vector<std::string> all_labels(const PDFDocument& doc) {
  std::vector<std::string> out;
  PageLabels labels = doc.get_page_labels();
  while (auto l = labels.next()) out.push_back(*l);
  return out;
}

std::vector<std::string> labels_for(const std::string& nums, std::size_t pages) {
  auto doc = labelled_doc("<< /Nums [" + nums + "] >>", pages, std::to_string(pages));
  return all_labels(*doc);
}

TEST(PageLabels, StylesStartsAndPrefixes) {
  struct Case {
    const char* nums;
    std::size_t pages;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"0 << /S /r >> 4 << /S /D >>", 6, {"i", "ii", "iii", "iv", "1", "2"}},
      {"0 << /S /R /St 3998 >>", 3, {"MMMCMXCVIII", "MMMCMXCIX", "MMMM"}},
      {"0 << /S /A /St 25 >>", 4, {"Y", "Z", "AA", "AB"}},
      {"0 << /S /a /St 701 >>", 3, {"zy", "zz", "aaa"}},
      {"0 << /P (A-) /S /D /St 8 >>", 2, {"A-8", "A-9"}},
      {"2 << /S /D >>", 4, {"", "", "1", "2"}},  // the implicit first range has no style
      {"0 << /P (x) >> 1 << /P (y) /S /X >> 2 << /S /DD >>", 3, {"x", "y", ""}},
      {"0 << /S /r /St 0 >>", 2, {"", "i"}},
      {"0 << /S /r /St -1 >>", 3, {"", "", "i"}},  // no numerals below one
      {"0 << /S /D /St -2 >>", 4, {"-2", "-1", "0", "1"}},
      {"0 << /S /D /St 9223372036854775807 >>", 2, {"9223372036854775807", "-9223372036854775808"}},
      {"0 << /S /D >> 1 << /S /r >> 2 << /S /D /St 7 >> 4", 4, {"1", "i", "7", "8"}},  // odd element ignored
      {"0 (not a dict) 1 << /S 9 0 R /P 9 0 R /St 9 0 R >>", 2, {"", ""}},  // references to nothing read as absent
      {"0 << /S /D /P <FEFF00E9> >>", 1, {"\xC3\xA9" "1"}},  // UTF-16BE behind its mark
      {"0 << /S /D /P <E9> >>", 1, {"\xC3\xA9" "1"}},  // not UTF-8: PDFDocEncoding
      {"0 << /S /D /P <C3A9> >>", 1, {"\xC3\xA9" "1"}},  // UTF-8 as stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nums);
    EXPECT_EQ(labels_for(c.nums, c.pages), c.labels);
  }
}

TEST(PageLabels, ValuesGivenByReferenceReadAsInPlace) {
  // The key, the style, the prefix and the start each in an object of its own.
  auto doc = labelled_doc("<< /Nums [10 0 R << /S 7 0 R /P 8 0 R /St 9 0 R >> 11 0 R 12 0 R] >>", 4, "4",
                          {{7, "/r"}, {8, "(p-)"}, {9, "3"}, {10, "0"}, {11, "2"}, {12, "<< /S /D >>"}});
  EXPECT_EQ(all_labels(*doc), (std::vector<std::string>{"p-iii", "p-iv", "1", "2"}));
}

TEST(PageLabels, NumberTreesWithKids) {
  // Kids in any order come out sorted; a node's own Nums and its kids' mix.
  auto doc = labelled_doc("<< /Kids [3 0 R 4 0 R] >>", 7, "7",
                          {{3, "<< /Nums [5 << /S /A >>] >>"}, {4, "<< /Nums [0 << /S /r >>] /Kids [6 0 R] >>"},
                           {6, "<< /Nums [2 << /S /D >>] /Limits [2 2] >>"}});
  EXPECT_EQ(all_labels(*doc), (std::vector<std::string>{"i", "ii", "1", "2", "3", "A", "B"}));

  // A kid that leads back to a node being read, or is listed twice, is read once.
  doc = labelled_doc("7 0 R", 3, "3",
                     {{7, "<< /Kids [8 0 R 8 0 R 7 0 R] >>"}, {8, "<< /Nums [0 << /S /D >>] /Kids [7 0 R 8 0 R] >>"}});
  EXPECT_EQ(all_labels(*doc), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(PageLabels, RangesShareTheDictionaryTheyName) {
  // Many ranges naming one large dictionary hold it once, not a copy each
  // (a small file could otherwise ask for gigabytes).
  std::string nums;
  for (int i = 0; i < 50; ++i) nums += std::to_string(i) + " 3 0 R ";
  auto doc = labelled_doc("<< /Nums [" + nums + "] >>", 60, "60", {{3, "<< /S /D /P (x) /Other [1 2 3] >>"}});
  PageLabels labels = doc->get_page_labels();
  ASSERT_EQ(labels.ranges().size(), 50u);
  for (const auto& range : labels.ranges()) EXPECT_EQ(range.second.get(), labels.ranges().front().second.get());
  EXPECT_EQ(labels.next(), "x1");
}

TEST(PageLabels, DeepNumberTreesAreCut) {
  std::map<std::uint32_t, std::string> objs;
  for (std::uint32_t n = 10; n < 210; ++n)
    objs[n] = "<< /Kids [" + std::to_string(n + 1) + " 0 R] /Nums [" + std::to_string(n - 10) + " << /S /D >>] >>";
  objs[210] = "<< /Nums [0 << /S /r >>] >>";
  auto doc = labelled_doc("10 0 R", 100, "100", objs);
  PageLabels labels = doc->get_page_labels();
  EXPECT_EQ(labels.ranges().size(), limits::kMaxTreeDepth);
  EXPECT_EQ(labels.next(), "1");
}

TEST(PageLabels, OnlyTheRangesThePagesCanReachAreKept) {
  // Forty nodes share one Nums array by reference (a small file could list
  // billions of pairs that way). Three pages enter at most the first few
  // ranges in key order, whichever node they come from: the last node's key 0
  // still comes first.
  std::map<std::uint32_t, std::string> objs = {{4, "[1 << /S /R >> 5 << /S /D >>]"},
                                               {5, "<< /Nums [9 << /S /a >>] >>"},
                                               {6, "<< /Nums [0 << /S /r /St 7 >>] >>"}};
  std::string kids = "5 0 R ";
  for (std::uint32_t n = 10; n < 50; ++n) {
    objs[n] = "<< /Nums 4 0 R >>";
    kids += std::to_string(n) + " 0 R ";
  }
  kids += "6 0 R";
  auto doc = labelled_doc("<< /Kids [" + kids + "] >>", 3, "3", objs);
  EXPECT_EQ(PageLabels::parse_number_tree(*doc, doc->catalog().at("PageLabels").as_dict()).size(), 82u);
  PageLabels labels = doc->get_page_labels();
  EXPECT_LE(labels.ranges().size(), 5u);
  // Equal keys re-enter their range one label at a time, as the full list does.
  EXPECT_EQ(all_labels(*doc), (std::vector<std::string>{"vii", "I", "I"}));
  std::vector<std::optional<std::string>> walked;
  PageIterator it(*doc);
  while (auto page = it.next()) walked.push_back(page->label);
  EXPECT_EQ(walked, (std::vector<std::optional<std::string>>{"vii", "I", "I"}));
}

TEST(PageLabels, Failures) {
  struct Case {
    const char* labels;
    ErrorKind kind;
    const char* expected;  // TypeError's expected kind
  };
  const Case cases[] = {
      {"", ErrorKind::NoPageLabels, ""},
      {"<< /Nums [] >>", ErrorKind::NoPageLabels, ""},
      {"<< /Nums [2] >>", ErrorKind::NoPageLabels, ""},
      {"[0 << /S /D >>]", ErrorKind::TypeError, "dict"},
      {"<< /Nums [/A << /S /D >>] >>", ErrorKind::TypeError, "int"},
      {"<< /Nums [8 0 R << /S /D >>] >>", ErrorKind::TypeError, "int"},  // a key that resolves to a name
      {"<< /Nums << >> >>", ErrorKind::TypeError, "array"},
      {"<< /Kids 5 >>", ErrorKind::TypeError, "array"},
      {"<< /Kids [[0 << >>]] >>", ErrorKind::TypeError, "dict"},
      {"<< /Kids [99 0 R] >>", ErrorKind::ObjectNotFound, ""},
      {"99 0 R", ErrorKind::ObjectNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels);
    auto doc = labelled_doc(c.labels, 2, "2", {{9, "0"}, {8, "/A"}});
    try {
      doc->get_page_labels();
      ADD_FAILURE() << "no error";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
      if (c.kind == ErrorKind::TypeError) {
        EXPECT_STREQ(e.expected(), c.expected);
      }
    }
    // The walk treats any failure as the absence of labels.
    EXPECT_FALSE(doc->page_index().pages[0].label);
  }
}

TEST(PageCount, ACountThatCannotBeOneGivesTheWalksCount) {
  struct Case {
    const char* count;
    std::optional<std::size_t> stated;
    std::size_t expected;
  };
  // Five objects (1, 2, 9, 100, 101) and two pages that the walk finds.
  const Case cases[] = {
      {"3", 3, 3},
      {"0", 0, 0},
      {"5", 5, 5},  // as many as the listed objects
      {"9 0 R", 3, 3},
      {"", std::nullopt, 2},
      {"3.0", std::nullopt, 2},
      {"8 0 R", std::nullopt, 2},  // names nothing
      {"/Three", std::nullopt, 2},
      {"-1", std::nullopt, 2},
      {"-9223372036854775808", std::nullopt, 2},
      {"6", std::nullopt, 2},  // more pages than the file has objects
      {"9223372036854775807", std::nullopt, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto doc = labelled_doc("", 2, c.count, {{9, "3"}});
    EXPECT_EQ(doc->stated_page_count(), c.stated);
    EXPECT_EQ(doc->page_count(), c.expected);
    EXPECT_EQ(doc->page_index().len(), 2u);  // the index counts what it finds
  }
  // No page anywhere and a root that cannot be read: 0, not a failure.
  auto doc = pages_test::open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "[1]"}});
  EXPECT_EQ(doc->stated_page_count(), std::nullopt);
  EXPECT_EQ(doc->page_count(), 0u);
}

TEST(PageLabels, NoMoreLabelsThanTheIndexHasPages) {
  // /Count -1 is no count: the walk's three pages get three labels, from
  // the document and from the walker alike.
  auto doc = labelled_doc("<< /Nums [0 << /S /D >>] >>", 3, "-1");
  EXPECT_EQ(all_labels(*doc), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(doc->page_index().pages[2].label, "3");
  // So is a missing /Count.
  doc = labelled_doc("<< /Nums [0 << /S /D >>] >>", 3, "");
  EXPECT_EQ(all_labels(*doc), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(doc->page_index().pages[2].label, "3");
  // A stated count below the pages found bounds the labels.
  doc = labelled_doc("<< /Nums [0 << /S /D >>] >>", 3, "2");
  EXPECT_EQ(all_labels(*doc), (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(doc->page_index().pages[2].label);
  // Duplicate keys re-enter a range but never add labels beyond the pages.
  doc = labelled_doc("<< /Nums [0 << /S /D >> 1 << /S /r >> 1 << /S /A >> 1 << /S /a >>] >>", 3, "3");
  EXPECT_EQ(all_labels(*doc).size(), 3u);
}

TEST(PageLabels, LabelsAreCapped) {
  // A prefix and a roman numeral that could each run to any length.
  const std::string long_prefix(10000, 'p');
  auto doc = labelled_doc("<< /Nums [0 << /S /r /St 9223372036854775807 >> 1 << /P (" + long_prefix + ") /S /D >>] >>",
                          2, "2");
  const auto labels = all_labels(*doc);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0], std::string(limits::kMaxLabelLength, 'm'));
  EXPECT_EQ(labels[1], std::string(limits::kMaxLabelLength, 'p'));
  // Characters, not bytes: a multi-byte prefix is cut between characters.
  std::string hex = "FEFF";
  for (int i = 0; i < 5000; ++i) hex += "00E9";
  doc = labelled_doc("<< /Nums [0 << /P <" + hex + "> >>] >>", 1, "1");
  EXPECT_EQ(all_labels(*doc).at(0).size(), 2 * limits::kMaxLabelLength);
}

TEST(Numerals, RomanAndAlpha) {
  struct Case {
    std::uint64_t n;
    const char* roman;
    const char* alpha;
  };
  const Case cases[] = {
      {0, "", ""},          {1, "i", "a"},          {4, "iv", "d"},         {14, "xiv", "n"},
      {26, "xxvi", "z"},    {27, "xxvii", "aa"},    {52, "lii", "az"},      {53, "liii", "ba"},
      {702, "dccii", "zz"}, {703, "dcciii", "aaa"}, {3999, "mmmcmxcix", "ewu"}, {4000, "mmmm", "ewv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_roman(c.n), c.roman) << c.n;
    EXPECT_EQ(format_alpha(c.n), c.alpha) << c.n;
  }
  EXPECT_EQ(format_alpha(UINT64_MAX), "gkgwbylwrxtlpo");
  EXPECT_EQ(format_roman(UINT64_MAX, 10), std::string(10, 'm'));
  EXPECT_EQ(format_roman(3888, 6), "mmmdcc");
}

}  // namespace
}  // namespace vantrel::document
