// Page records: boxes, rotation, user unit, resources, contents and the
// inheritance of the four inheritable attributes.
#include <gtest/gtest.h>
#include <zlib.h>

#include "document/page.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "pages_pdf.h"

namespace vantrel::document {
namespace {

using model::Dict;
using model::PDFObject;
using pages_test::open_objects;

// A document whose object 5 is `page` (a page dictionary's inside) under
// a /Pages node 2 carrying `parent`; objects 6.. are `extra`.
std::shared_ptr<PDFDocument> page_doc(const std::string& page, const std::string& parent = "",
                                      std::map<std::uint32_t, std::string> extra = {}) {
  extra[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  extra[2] = "<< /Type /Pages /Count 1 /Kids [5 0 R] " + parent + " >>";
  extra[5] = "<< /Type /Page /Parent 2 0 R " + page + " >>";
  return open_objects(extra);
}

PDFPage first_page(const PDFDocument& doc) { return PDFPage::get_page_by_index(doc, 0); }

TEST(PageBoxes, ReadOnlyFourNumbers) {
  struct Case {
    const char* mediabox;
    std::optional<Box> expected;
  };
  const Case cases[] = {
      {"[0 0 612 792]", Box{0, 0, 612, 792}},
      {"[612 792 0 0]", Box{612, 792, 0, 0}},  // never reordered
      {"[0.5 -1 612.25 792]", Box{0.5, -1, 612.25, 792}},
      {"7 0 R", Box{1, 2, 3, 4}},  // the array itself may be indirect
      {"[0 0 612]", std::nullopt},
      {"[0 0 612 792 0]", std::nullopt},
      {"[0 0 612 8 0 R]", Box{0, 0, 612, 792}},  // elements are resolved
      {"[0 0 612 10 0 R]", std::nullopt},        // to a number only
      {"[0 0 612 9 0 R]", std::nullopt},         // a missing object
      {"[0 0 (612) 792]", std::nullopt},
      {"9 0 R", std::nullopt},  // missing object
      {"/Letter", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mediabox);
    auto box_doc =
        page_doc("/MediaBox " + std::string(c.mediabox), "", {{7, "[1 2 3 4]"}, {8, "792"}, {10, "(792)"}});
    const PDFObject page_obj = box_doc->getobj(5);
    const Dict& page_dict = page_obj.as_dict();
    EXPECT_EQ(PDFPage::parse_box(page_dict, "MediaBox", *box_doc), c.expected);
  }
  EXPECT_EQ(PDFPage::parse_box(Dict{}, "MediaBox", *page_doc("")), std::nullopt);
}

TEST(PageBoxes, MediaBoxMissingAndDefaults) {
  // No media box anywhere, or an unreadable own box hiding a readable
  // inherited one: US Letter, and the crop box with it.
  for (const auto& [page, parent] : {std::pair<std::string, std::string>{"", ""},
                                     {"/MediaBox [0 0 612]", "/MediaBox [0 0 595 842]"},
                                     {"/MediaBox [0 0 300 (x)] /CropBox [0 0 10 10]", ""}}) {
    SCOPED_TRACE(page);
    auto doc = page_doc(page, parent);
    const PDFPage p = first_page(*doc);
    EXPECT_EQ(p.mediabox, (Box{0, 0, 612, 792}));
    EXPECT_EQ(p.cropbox, page.find("CropBox") == std::string::npos ? p.mediabox : (Box{0, 0, 10, 10}));
  }
  // A malformed crop box falls back to the media box; a malformed bleed box
  // stays absent, a good trim box is read.
  auto doc = page_doc("/MediaBox [0 0 100 200] /CropBox [1 2 3] /BleedBox (x) /TrimBox [1 1 99 199]");
  PDFPage p = first_page(*doc);
  EXPECT_EQ(p.mediabox, (Box{0, 0, 100, 200}));
  EXPECT_EQ(p.cropbox, p.mediabox);
  EXPECT_FALSE(p.bleedbox);
  EXPECT_EQ(p.trimbox, (Box{1, 1, 99, 199}));
  EXPECT_FALSE(p.artbox);
}

TEST(PageRecord, RotationAndUserUnit) {
  struct Case {
    const char* entries;
    std::int64_t rotate;
    double user_unit;
  };
  const Case cases[] = {
      {"", 0, 1.0},
      {"/Rotate 90 /UserUnit 2", 90, 2.0},
      {"/Rotate -90 /UserUnit 0.5", 270, 0.5},
      {"/Rotate 450", 90, 1.0},
      {"/Rotate 360", 0, 1.0},
      {"/Rotate -450", -90, 1.0},  // remainder keeps the dividend's sign
      {"/Rotate 45", 45, 1.0},
      {"/Rotate 90.0 /UserUnit /Big", 0, 1.0},
      {"/Rotate 6 0 R /UserUnit 7 0 R", 90, 1.5},  // read as the values in place
      {"/Rotate 8 0 R /UserUnit 8 0 R", 0, 1.0},     // references to nothing read as absent
      {"/Rotate 9223372036854775807", -9, 1.0},  // the sum wraps, then the remainder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    auto doc = page_doc(std::string("/MediaBox [0 0 1 1] ") + c.entries, "", {{6, "90"}, {7, "1.5"}});
    PDFPage p = first_page(*doc);
    EXPECT_EQ(p.rotate, c.rotate);
    EXPECT_EQ(p.user_unit, c.user_unit);
  }
}

TEST(PageRecord, ResourcesAnnotsAndLabel) {
  auto doc = page_doc("/MediaBox [0 0 1 1] /Resources 6 0 R /Annots 7 0 R", "",
                      {{6, "<< /Font << /F1 8 0 R >> >>"}, {7, "[]"}});
  PDFPage p = first_page(*doc);
  EXPECT_EQ(p.pageid, 5u);
  EXPECT_TRUE(p.resources.contains("Font"));
  ASSERT_TRUE(p.annots);
  EXPECT_TRUE(p.annots->is_ref());  // kept as stored
  EXPECT_FALSE(p.label);

  for (const char* res : {"/Resources 6 0 R", "/Resources 9 0 R", "/Resources [1 2]"}) {
    SCOPED_TRACE(res);
    auto d = page_doc(std::string("/MediaBox [0 0 1 1] ") + res, "", {{6, "[1 2]"}});
    EXPECT_TRUE(first_page(*d).resources.empty());
  }
}

TEST(PageContents, DecodedOnDemandSkippingWhatCannotBeRead) {
  using pages_test::stream_body;
  const std::map<std::uint32_t, std::string> streams = {
      {6, stream_body("BT (a) Tj ET")}, {7, "<< /Not /AStream >>"}, {8, stream_body("0 0 m")}};
  struct Case {
    const char* contents;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"/Contents 6 0 R", {"BT (a) Tj ET"}},
      {"/Contents [6 0 R 7 0 R 8 0 R]", {"BT (a) Tj ET", "0 0 m"}},
      {"/Contents [8 0 R 99 0 R 6 0 R]", {"0 0 m", "BT (a) Tj ET"}},
      {"/Contents 99 0 R", {}},
      {"/Contents 7 0 R", {}},
      {"/Contents (text)", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    auto doc = page_doc(std::string("/MediaBox [0 0 1 1] ") + c.contents, "", streams);
    PDFPage p = first_page(*doc);  // unreadable contents do not fail the page
    EXPECT_EQ(p.get_contents(*doc), c.expected);
  }
}

TEST(PageContents, RepeatedStreamsShareTheirBytesAndThePageHasACap) {
  // A 16 KiB Flate stream that inflates to 16 MiB, listed 20 times: decoded
  // once, shared, and cut where the page's content reaches the cap.
  const std::string big(std::size_t{16} << 20, ' ');
  std::string packed(compressBound(big.size()), '\0');
  uLongf packed_size = packed.size();
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                      reinterpret_cast<const Bytef*>(big.data()), big.size(), 9),
            Z_OK);
  packed.resize(packed_size);
  std::string list = "/Contents [";
  for (int i = 0; i < 20; ++i) list += "6 0 R ";
  list += "7 0 R]";
  auto doc = page_doc("/MediaBox [0 0 1 1] " + list, "",
                      {{6, "<< /Filter /FlateDecode /Length " + std::to_string(packed.size()) + " >>\nstream\n" +
                               packed + "\nendstream"},
                       {7, pages_test::stream_body("0 0 m")}});
  const auto parts = first_page(*doc).get_contents_shared(*doc);
  const std::size_t per = big.size();
  ASSERT_EQ(parts.size(), limits::kMaxPageContentBytes / per);
  std::size_t total = 0;
  for (const auto& b : parts) {
    EXPECT_EQ(b.view().data(), parts[0].view().data());
    total += b.size();
  }
  EXPECT_EQ(total, limits::kMaxPageContentBytes);
  // Below the cap nothing changes, and the copying form gives the same.
  auto small = page_doc("/MediaBox [0 0 1 1] /Contents [7 0 R 7 0 R]", "", {{7, pages_test::stream_body("0 0 m")}});
  EXPECT_EQ(first_page(*small).get_contents(*small), (std::vector<std::string>{"0 0 m", "0 0 m"}));
}

TEST(Inheritance, NearestAncestorWinsAndOwnEntriesStay) {
  // Catalog -> root Pages (Resources, MediaBox) -> middle Pages (Rotate) ->
  // Pages (CropBox) -> page.
  auto doc = open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /Rotate 180 >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Resources << /R /Root >> /MediaBox [0 0 595 842] >>"},
      {3, "<< /Type /Pages /Kids [4 0 R] /Rotate 90 >>"},
      {4, "<< /Type /Pages /Kids [5 0 R 6 0 R] /CropBox [10 10 20 20] >>"},
      {5, "<< /Type /Page >>"},
      {6, "<< /Type /Page /Resources << >> /Rotate 0 /MediaBox [0 0 1 1] >>"},
  });
  PDFPage a = PDFPage::get_page_by_index(*doc, 0);
  EXPECT_EQ(a.mediabox, (Box{0, 0, 595, 842}));
  EXPECT_EQ(a.cropbox, (Box{10, 10, 20, 20}));
  EXPECT_EQ(a.rotate, 90);
  EXPECT_TRUE(a.resources.contains("R"));
  // An empty own /Resources stops the inheritance.
  PDFPage b = PDFPage::get_page_by_index(*doc, 1);
  EXPECT_TRUE(b.resources.empty());
  EXPECT_EQ(b.rotate, 0);
  EXPECT_EQ(b.mediabox, (Box{0, 0, 1, 1}));
  EXPECT_EQ(b.cropbox, (Box{10, 10, 20, 20}));
}

TEST(Inheritance, OnlyTheFourKeysAndOnlyWhenMissing) {
  Dict parent_dict;
  parent_dict.emplace("MediaBox", PDFObject(model::Array{0, 0, 1, 1}));
  parent_dict.emplace("UserUnit", PDFObject(2));
  parent_dict.emplace("Contents", PDFObject(model::PDFObjRef{4, 0}));
  Dict root_dict;
  root_dict.emplace("Rotate", PDFObject(model::PDFObjRef{9, 0}));
  auto root = InheritedNode::from_dict(nullptr, root_dict);
  auto node = InheritedNode::from_dict(root, parent_dict);
  Dict dest;
  dest.emplace("MediaBox", PDFObject(model::PDFObjRef{3, 0}));
  node->apply_to(dest);
  EXPECT_EQ(dest.size(), 2u);
  EXPECT_TRUE(dest.at("MediaBox").is_ref());  // untouched
  EXPECT_EQ(dest.at("Rotate"), PDFObject(model::PDFObjRef{9, 0}));  // copied as stored
  EXPECT_EQ(node->resolve_cropbox(), nullptr);
}

}  // namespace
}  // namespace vantrel::document
