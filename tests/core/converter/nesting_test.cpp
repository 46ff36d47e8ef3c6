// Containers inside containers: figures in figures close in order, and a
// page item inside a page is walked into by the text and hOCR converters
// and skipped by XML and HTML.
#include <gtest/gtest.h>

#include "converter/hocr_converter.h"
#include "converter/html_converter.h"
#include "converter/text_converter.h"
#include "converter/xml_converter.h"
#include "fixtures.h"

namespace vantrel::converter::test {
namespace {

// Builds a page holding figure Out, which holds figure In with "i" followed by "o", and after it a
// nested LTPage with "p". All three characters share font, size and baseline.
LTPage nested_page() {
  LTPage inner_page(9, {0, 0, 10, 10}, 0);
  inner_page.add(LTItem(ch(1, 1, 2, 2, "p")));
  LTFigure inner("In", {0, 0, 5, 5}, utils::MATRIX_IDENTITY);
  inner.add(LTItem(ch(1, 1, 2, 2, "i")));
  LTFigure outer("Out", {0, 0, 10, 10}, utils::MATRIX_IDENTITY);
  outer.add(LTItem(std::move(inner)));
  outer.add(LTItem(ch(3, 1, 4, 2, "o")));
  LTPage p = page(1, {0, 0, 100, 100});
  p.add(LTItem(std::move(outer)));
  p.add(LTItem(std::move(inner_page)));
  return p;
}

TEST(ConverterNesting, TextAndHocrWalkPagesXmlAndHtmlSkipThem) {
  {
    auto log = std::make_shared<WriteLog>();
    TextConverter c(log_writer(log), "utf-8", 1, std::nullopt, false);
    c.receive_layout(nested_page());
    // The figures give "i" then "o", and the inner page gives "p". Only the outer page ends with a
    // form feed.
    EXPECT_EQ(log->joined(), "iop\f");
  }
  {
    auto log = std::make_shared<WriteLog>();
    XMLConverter c(log_writer(log), "", 1, std::nullopt);
    c.receive_layout(nested_page());
    const std::string s = log->joined();
    const auto at = [&](const char* t) { return s.find(t); };
    ASSERT_NE(at("<figure name=\"In\""), std::string::npos);
    // In's text, In's end, then Out's own text, then Out's end.
    EXPECT_LT(at("<figure name=\"Out\""), at("<figure name=\"In\""));
    EXPECT_LT(at(">i</text>"), at("</figure>\n<text"));
    EXPECT_LT(at("</figure>\n<text"), at(">o</text>\n</figure>\n</page>"));
    // XML skips the inner page, so its character never appears.
    EXPECT_EQ(s.find(">p</text>"), std::string::npos);
  }
  {
    auto log = std::make_shared<WriteLog>();
    HTMLConverter c(log_writer(log), "", 1, std::nullopt);
    c.set_rect_colors({});
    c.set_showpageno(false);
    c.receive_layout(nested_page());
    const std::string s = log->joined();
    // In's div closes right after "i", and "o" follows inside Out's div.
    EXPECT_NE(s.find(">i</span></div><span style=\"font-family: F1; font-size:10px\">o</span></div>"),
              std::string::npos)
        << s;
    EXPECT_EQ(s.find(">p</span>"), std::string::npos);
  }
  {
    auto log = std::make_shared<WriteLog>();
    HOCRConverter c(log_writer(log), "", 1, std::nullopt);
    c.receive_layout(nested_page());
    c.close();
    // The hOCR walk joins all three characters into one word.
    EXPECT_NE(log->joined().find("'>iop</span>"), std::string::npos);
  }
}

TEST(ConverterNesting, SingleItemsRenderLikeTheirPageWalk) {
  const LTPage p = nested_page();
  auto log = std::make_shared<WriteLog>();
  XMLConverter c(log_writer(log), "", 1, std::nullopt);
  // Counts the head writes so that only the item's own output is compared.
  const std::size_t head = log->writes.size();
  // Item 0 is the outer figure; render_item writes it together with its nested figure.
  c.render_item(p.iter()[0]);
  std::string s;
  for (std::size_t i = head; i < log->writes.size(); ++i) s += log->writes[i];
  EXPECT_EQ(s.substr(0, 21), "<figure name=\"Out\" bb");
  EXPECT_EQ(s.substr(s.size() - 10), "</figure>\n");
}

}  // namespace
}  // namespace vantrel::converter::test
