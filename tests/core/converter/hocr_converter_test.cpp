/*
 * Checks the hOCR that HOCRConverter writes into a WriteLog. The converter writes a fixed head
 * when it is built, page, block, line and word markup for each layout it receives, and a footer at
 * each close. Hocr pairs a converter with its log, and body() drops the head writes. word() builds
 * the span expected for one ocrx_word, so each assertion can compare whole strings. Expected
 * bboxes flip y against the page height and truncate, as the traced numbers below show.
 */
#include "converter/hocr_converter.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace vantrel::converter::test {
namespace {

// Each entry is one separate write, and body() relies on the head taking exactly this many writes.
// The first line has a charset attribute only when the codec is not empty.
const std::vector<std::string> kHead{
    "<html xmlns='http://www.w3.org/1999/xhtml' xml:lang='en' lang='en' charset='utf-8'>\n",
    "<head>\n",
    "<title></title>\n",
    "<meta http-equiv='Content-Type' content='text/html;charset=utf-8' />\n",
    "<meta name='ocr-system' content='vantrel' />\n",
    "  <meta name='ocr-capabilities' content='ocr_page ocr_block ocr_line ocrx_word'/>\n",
    "</head>\n",
    "<body>\n",
};
// Written once per close() call, so closing twice writes it twice.
constexpr const char* kFooter =
    "<!-- comment in the following line to debug -->\n"
    "<!--script src='https://unpkg.com/hocrjs'></script--></body></html>\n";

struct Hocr {
  std::shared_ptr<WriteLog> log = std::make_shared<WriteLog>();
  HOCRConverter conv;
  explicit Hocr(std::string codec = "utf-8", bool strip = false)
      : conv(log_writer(log), std::move(codec), 1, std::nullopt, strip) {}
  std::string body() const {
    std::string s;
    // Starting at kHead.size() skips the head writes, which leaves page markup, words written late
    // and footers.
    for (std::size_t i = kHead.size(); i < log->writes.size(); ++i) s += log->writes[i];
    return s;
  }
};

std::string word(const std::string& font, const std::string& size, const std::string& style, const std::string& bbox,
                 const std::string& text) {
  // The font is quoted in the style but not in the title. style is inserted as given, so callers
  // pass either an empty string or declarations that end in "; ".
  return "<span style='font:\"" + font + "\"; font-size:" + size + "; " + style + "' class='ocrx_word' title='" +
         bbox + "; x_font " + font + "; x_fsize " + size + "'>" + text + "</span>";
}

TEST(HOCRConverter, HeadAndFooter) {
  Hocr h;
  EXPECT_EQ(h.log->writes, kHead);
  h.conv.close();
  h.conv.close();
  // Neither close writes a page or a word, only the footer each time.
  EXPECT_EQ(h.body(), std::string(kFooter) + kFooter);
  Hocr plain("");
  EXPECT_EQ(plain.log->writes[0], "<html xmlns='http://www.w3.org/1999/xhtml' xml:lang='en' lang='en'>\n");
}

TEST(HOCRConverter, PageBlockLineAndWords) {
  LTPage p = page(1, {0, 0, 612, 792});
  LTTextLineHorizontal line(0.1);
  line.add_element(ch(72.9, 700.2, 76, 712.6, "A", "Times-BoldItalic", 12));
  line.add_element(ch(76, 700.2, 80.1, 712.6, "&", "Times-BoldItalic", 12));
  line.add_element(LTAnno(" "));
  line.add_element(ch(90, 700.2, 95, 712.6, "b", "Helvetica-Oblique", 9.5));
  line.add_element(LTAnno("<\n"));
  line.set_bbox({72.9, 700.2, 95, 712.6});
  LTTextBoxHorizontal box;
  box.add(std::move(line));
  box.index = 3;
  p.add(LTItem(TextBoxType(std::move(box))));
  Hocr h;
  h.conv.receive_layout(p);
  // The page is 612x792, so y is flipped against 792 and truncated: the line's 700.2..712.6
  // becomes 792-712.6=79.4 -> 79 and 792-700.2=91.8 -> 91, and x 72.9 becomes 72. The blank anno
  // ends the first word, whose bbox covers A and & (72.9..80.1 -> 72..80), with & escaped.
  // Times-BoldItalic gives the italic and bold declarations, Helvetica-Oblique gives none, and 9.5
  // keeps its decimal.
  EXPECT_EQ(h.body(), "<div class='ocr_page' id='1' title='bbox 0 0 612 792'>\n"
                      "<div class='ocr_block' id='3' title='bbox 72 79 95 91'>\n"
                      "<span class='ocr_line' title='bbox 72 79 95 91'>" +
                          word("Times-BoldItalic", "12", "font-style: italic; font-weight: bold; ",
                               "bbox 72 79 80 91", "A&amp;") +
                          " " + word("Helvetica-Oblique", "9.5", "", "bbox 90 79 95 91", "b") +
                          "<\n"
                          "</span>\n"
                          "</div>\n"
                          "</div>\n");
}

TEST(HOCRConverter, WordRule) {
  // A baseline shift of 0.0005 or a size change of 0.0009 keeps one word, while 0.002 in either
  // one, or a change of font, splits it into two.
  struct Case {
    double dy;     // baseline shift of the second character
    double dsize;  // size change of the second character
    const char* font2;
    int words;
  } cases[] = {
      {0.0005, 0, "F1", 1}, {0.002, 0, "F1", 2}, {0, 0.0009, "F1", 1}, {0, 0.002, "F1", 2}, {0, 0, "F2", 2},
  };
  for (const auto& c : cases) {
    LTPage p = page(1, {0, 0, 100, 100});
    p.add(LTItem(ch(10, 10, 20, 20, "a", "F1", 10)));
    // Far away: distance never ends a word.
    p.add(LTItem(ch(80, 10 + c.dy, 90, 20, "b", c.font2, 10 + c.dsize)));
    Hocr h;
    h.conv.receive_layout(p);
    h.conv.close();
    std::size_t n = 0;
    // Counts occurrences of the class name, which each written word carries once.
    for (std::size_t at = 0; (at = h.body().find("ocrx_word", at)) != std::string::npos; ++at) ++n;
    EXPECT_EQ(n, static_cast<std::size_t>(c.words)) << c.dy << " " << c.dsize << " " << c.font2;
    if (c.words == 1) {
      // A single word's bbox joins both characters: x runs 10..90, and y runs from 100-20=80 to
      // 100-10=90.
      EXPECT_NE(h.body().find("bbox 10 80 90 90"), std::string::npos);
    }
  }
}

TEST(HOCRConverter, WhiteSpaceCharactersEndWordsAndLeadingOnesStayInTheBox) {
  LTPage p = page(1, {0, 0, 100, 100});
  // This blank adds no text to the word, but its x0 of 5 still widens the word's box, which gives
  // bbox 5 80 20 90.
  p.add(LTItem(ch(5, 10, 10, 20, " ")));
  p.add(LTItem(ch(10, 10, 20, 20, "a")));
  p.add(LTItem(ch(20, 10, 30, 20, "\x0b")));  // white space: ends the word
  p.add(LTItem(ch(30, 10, 40, 20, "\x01")));  // not white space: a word
  for (bool strip : {false, true}) {
    Hocr h("utf-8", strip);
    h.conv.receive_layout(p);
    h.conv.close();
    // The vertical tab is written after the word only when strip is false. The \x01 word is still
    // open when the page ends, so close() writes it after the page's closing div and before the
    // footer.
    EXPECT_EQ(h.body(), "<div class='ocr_page' id='1' title='bbox 0 0 100 100'>\n" +
                            word("F1", "10", "", "bbox 5 80 20 90", "a") + (strip ? "" : "\x0b") +
                            "</div>\n" + word("F1", "10", "", "bbox 30 80 40 90", "\x01") + kFooter)
        << strip;
  }
}

TEST(HOCRConverter, OpenWordCrossesPageEndsAndIsMeasuredAgainstTheCurrentPage) {
  Hocr h;
  LTPage p1 = page(1, {0, 0, 100, 100});
  LTFigure fig("F", {0, 0, 100, 100}, utils::MATRIX_IDENTITY);
  fig.add(LTItem(ch(10, 10, 20, 20, "a")));
  p1.add(LTItem(std::move(fig)));
  h.conv.receive_layout(p1);
  // The character inside the figure leaves a word open at the end of page 1.
  EXPECT_TRUE(h.conv.within_chars());
  LTPage p2 = page(2, {0, 0, 100, 200});
  p2.add(LTItem(ch(20, 10, 30, 20, "b")));
  p2.add(LTItem(LTAnno("\n")));
  h.conv.receive_layout(p2);
  // Page 1 closes empty, and the open word takes "b" from page 2. Its y is flipped against page
  // 2's height of 200 (200-20=180, 200-10=190). The "\n" anno ends the word and is written after
  // it.
  EXPECT_EQ(h.body(), "<div class='ocr_page' id='1' title='bbox 0 0 100 100'>\n</div>\n"
                      "<div class='ocr_page' id='2' title='bbox 0 0 100 200'>\n" +
                          word("F1", "10", "", "bbox 10 180 30 190", "ab") + "\n</div>\n");
  // After two received pages, pageno() reports 3.
  EXPECT_EQ(h.conv.pageno(), 3);
}

TEST(HOCRConverter, RightToLeftWordsInDisplayOrderAndSizesInShortestForm) {
  struct Case {
    double size;
    const char* text;
  } cases[] = {{12.0, "12"}, {9.5, "9.5"}, {0.1, "0.1"}, {1e20, "100000000000000000000"}};
  for (const auto& c : cases) {
    LTPage p = page(1, {0, 0, 100, 100});
    // The characters are given in logical order, alef then bet, and the word text comes out bet
    // then alef.
    p.add(LTItem(ch(10, 10, 20, 20, "\u05D0", "F", c.size)));
    p.add(LTItem(ch(20, 10, 30, 20, "\u05D1", "F", c.size)));
    Hocr h;
    h.conv.receive_layout(p);
    // write_word() writes the open word without close(), so no footer follows it.
    h.conv.write_word();
    EXPECT_NE(h.body().find(word("F", c.text, "", "bbox 10 80 30 90", "\u05D1\u05D0")), std::string::npos)
        << h.body();
  }
}

}  // namespace
}  // namespace vantrel::converter::test
