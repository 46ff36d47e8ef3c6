// Page-box repair on raw bytes.
#include <gtest/gtest.h>

#include "document/page.h"
#include "document/page_index.h"
#include "document/page_box_repair.h"
#include "pages_pdf.h"

namespace vantrel::document {
namespace {

using page_box_repair::repair_bytes;

TEST(Repair, BoxesGetTheirCornersInOrder) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"/MediaBox [612 792 0 0]", "/MediaBox [0 0 612 792]"},
      {"/MediaBox [ 612 792 0 0 ]", "/MediaBox [ 0 0 612 792 ]"},
      {"/MediaBox[0 10 612.5 -1]", "/MediaBox[0 -1 612.5 10]"},
      {"/CropBox [100.25 0 5 0]", "/CropBox [5 0 100.25 0]"},
      {"/MediaBox\n\t[ 9\r\n8 \f7 6\n]", "/MediaBox\n\t[ 7\r\n6 \f9 8\n]"},
      {"/MediaBox [1e3 +5 .5 -inf]", "/MediaBox [.5 -inf 1e3 +5]"},
      {"/MediaBox [9 0 1. 0]", "/MediaBox [1. 0 9 0]"},
      {"/MediaBox [1e999 0 5 0]", "/MediaBox [5 0 1e999 0]"},  // out of range is infinity
      {"/MediaBox [0 1e-999 5 -1]", "/MediaBox [0 -1 5 1e-999]"},  // ... or zero
      // Out of range by their digits, against the exponent's sign.
      {"/MediaBox [1" + std::string(400, '0') + "e-5 0 5 0]", "/MediaBox [5 0 1" + std::string(400, '0') + "e-5 0]"},
      {"/MediaBox [0." + std::string(400, '0') + "1e5 0 0 0]", "/MediaBox [0." + std::string(400, '0') + "1e5 0 0 0]"},
      {"/MediaBox [nan 1 0 0]", "/MediaBox [nan 0 0 1]"},        // NaN compares as nothing
      {"/MediaBox [2 2 1 1] /MediaBox [4 4 3 3]", "/MediaBox [1 1 2 2] /MediaBox [3 3 4 4]"},
      {"(/CropBox [9 9 1 1]) stream", "(/CropBox [1 1 9 9]) stream"},  // bytes, not syntax
      // Left alone.
      {"/CropBox [0 0 595 842]", "/CropBox [0 0 595 842]"},
      {"/MediaBox [3 2 1]", "/MediaBox [3 2 1]"},
      {"/MediaBox [5 4 3 2 1]", "/MediaBox [5 4 3 2 1]"},
      {"/MediaBox [9 0 3 0 R]", "/MediaBox [9 0 3 0 R]"},
      {"/MediaBox [9 0 0x1 0]", "/MediaBox [9 0 0x1 0]"},
      {"/MediaBox [9 0 . 0]", "/MediaBox [9 0 . 0]"},
      {"/MediaBox [9 0 1e 0]", "/MediaBox [9 0 1e 0]"},
      {"/MediaBox 4 0 R [9 9 1 1]", "/MediaBox 4 0 R [9 9 1 1]"},
      {"/MediaBoxes [9 9 1 1]", "/MediaBoxes [9 9 1 1]"},
      {"/MediaBox /CropBox [9 9 1 1]", "/MediaBox /CropBox [1 1 9 9]"},
      {"/mediabox [9 9 1 1]", "/mediabox [9 9 1 1]"},
      {std::string("/MediaBox [9\0 0 1 0]", 20), std::string("/MediaBox [9\0 0 1 0]", 20)},  // NUL is no space
      {"/MediaBox [9\v0 1 0]", "/MediaBox [9\v0 1 0]"},  // nor vertical tab
      {"/MediaBox [[9 9] 1 1]", "/MediaBox [[9 9] 1 1]"},
      // No closing bracket ends the /MediaBox pass; /CropBox still runs.
      {"/CropBox [4 4 1 1] /MediaBox [9 9 1 1", "/CropBox [1 1 4 4] /MediaBox [9 9 1 1"},
      {"/MediaBox", "/MediaBox"},
      {"/MediaBox   ", "/MediaBox   "},
      {"/Med", "/Med"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string out = repair_bytes(c.in);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(out.size(), c.in.size());
  }
}

TEST(Repair, TokensAndSeparators) {
  auto [tokens, separators, trailing] = page_box_repair::parse_tokens(" 1\t22  (a b) \n");
  EXPECT_EQ(tokens, (std::vector<std::string>{"1", "22", "(a", "b)"}));
  EXPECT_EQ(separators, (std::vector<std::string>{" ", "\t", "  ", " "}));
  EXPECT_EQ(trailing, " \n");
  EXPECT_EQ(page_box_repair::reorder_box_content("1 2 3 4"), "1 2 3 4");  // nothing to swap: same text
  EXPECT_EQ(page_box_repair::reorder_box_content("1 2 3"), std::nullopt);
}

TEST(Repair, FixtureKeepsItsOffsetsAndOpensWithOrderedBoxes) {
  const std::string in = pages_test::fixture("inverted_boxes.pdf");
  ASSERT_FALSE(in.empty());
  const std::string out = repair_bytes(in);
  ASSERT_EQ(out.size(), in.size());
  auto doc = pages_test::open(out);
  EXPECT_EQ(doc->page_mediaboxes(), (std::vector<Box>{{0, 0, 612, 792}, {0, -1, 612.5, 10}, {5, 0, 100.25, 0}}));
  const PDFPage first = PDFPage::get_page_by_index(*doc, 0);
  EXPECT_EQ(first.cropbox, (Box{12, 12, 600.5, 780}));
  // A box by reference is not followed, but the referenced array itself is
  // written out in the file and so is not repaired either (no key before it).
  EXPECT_EQ(PDFPage::get_page_by_index(*doc, 1).cropbox, (Box{595, 842, 0, 0}));
  // A three-number crop box stays, and the page uses its media box.
  EXPECT_EQ(PDFPage::get_page_by_index(*doc, 2).cropbox, (Box{5, 0, 100.25, 0}));
  // Everything but the box contents is byte for byte the same.
  std::size_t changed = 0;
  for (std::size_t i = 0; i < in.size(); ++i) changed += in[i] != out[i];
  EXPECT_GT(changed, 0u);
  EXPECT_EQ(repair_bytes(out), out);  // repairing twice changes nothing more
}

}  // namespace
}  // namespace vantrel::document
