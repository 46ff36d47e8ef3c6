/*
 * Checks the HTML that HTMLConverter writes. It writes a head when built, then for each received
 * page a frame, a page-number anchor and item markup, and at each close a footer that links the
 * pages seen. Positions are in pixels: y is flipped against the page height and offset by a
 * running yoffset, which starts at 50 and grows by each page's height plus the page margin. The
 * setters and the with_debug and with_options factories change colours, mode, numbering, margin
 * and scale. body_of strips the head so the tests compare only what follows it.
 */
#include "converter/html_converter.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace vantrel::converter::test {
namespace {

// Written as three separate writes, as the first test checks.
constexpr const char* kHead =
    "<html><head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n</head><body>\n";

// Expects the log to start with exactly kHead; substr throws std::out_of_range if the log is
// shorter.
std::string body_of(const WriteLog& log) { return log.joined().substr(std::string(kHead).size()); }

TEST(HTMLConverter, HeadByCodecAndFooterAtEveryClose) {
  auto log = std::make_shared<WriteLog>();
  HTMLConverter conv(log_writer(log), "utf-8", 1, std::nullopt);
  EXPECT_EQ(log->joined(), kHead);
  EXPECT_EQ(log->writes.size(), 3u);
  conv.close();
  conv.close();
  // With no pages received, the footer shows "Page: " with no links, and each close repeats it.
  EXPECT_EQ(body_of(*log),
            "<div style=\"position:absolute; top:0px;\">Page: </div>\n</body></html>\n"
            "<div style=\"position:absolute; top:0px;\">Page: </div>\n</body></html>\n");

  auto log2 = std::make_shared<WriteLog>();
  HTMLConverter plain(log_writer(log2), "", 1, std::nullopt);
  // An empty codec drops the charset from the content type.
  EXPECT_EQ(log2->joined(), "<html><head>\n<meta http-equiv=\"Content-Type\" content=\"text/html\">\n</head><body>\n");
}

TEST(HTMLConverter, DefaultColoursNormalMode) {
  auto log = std::make_shared<WriteLog>();
  HTMLConverter conv(log_writer(log), "utf-8", 1, std::nullopt);
  LTPage p = page(1);
  p.add(LTItem(TextBoxType(hbox({hline(10, 700, {"H", "<", "\n"})}, 0))));
  p.add(LTItem(LTLine(1, {0, 0}, {5, 5}, true, false, false, std::nullopt, std::nullopt)));
  p.add(LTItem(LTRect(1, {0, 0, 5, 5}, true, false, false, std::nullopt, std::nullopt)));
  p.add(LTItem(LTImage("Im&1", {10, 20, 30, 50}, {}, false, 8, {})));
  p.add(LTItem(LTAnno("'")));
  conv.receive_layout(p);
  conv.close();
  // The page frame is 612x792 at top 50. The box's line sits at y 700..710, so its top is
  // 50+(792-710)=132. The LTLine and LTRect write nothing under the default colours. The image's
  // top is 50+792-50=792, and its name is escaped in src. The "<" in the box and the "'" anno are
  // escaped.
  EXPECT_EQ(body_of(*log),
            "<span style=\"position:absolute; border: gray 1px solid; left:0px; top:50px; width:612px; "
            "height:792px;\"></span>\n"
            "<div style=\"position:absolute; top:50px;\"><a name=\"1\">Page 1</a></div>\n"
            "<div style=\"position:absolute; border: textbox 1px solid; writing-mode:lr-tb; left:10px; top:132px; "
            "width:20px; height:10px;\">H&lt;\n</div>"
            "<img src=\"Im&amp;1\" border=\"1\" style=\"position:absolute; left:10px; top:792px;\" width=\"20\" "
            "height=\"30\" />\n"
            "&#x27;"
            "<div style=\"position:absolute; top:0px;\">Page: <a href=\"#1\">1</a></div>\n"
            "</body></html>\n");
  // One page moved yoffset from 50 by 792 plus the margin of 50, giving 892.
  EXPECT_EQ(conv.pageno(), 2);
  EXPECT_EQ(conv.yoffset(), 892.0);
}

// Builds a 100x100 page with a bare textline, a textbox of index 4, a curve and a figure, then
// wraps a copy of the textbox in a two-level group tree so debug output draws group outlines. The
// figure's box is given as x, y, width, height.
LTPage debug_page() {
  LTPage p = page(1, {0, 0, 100, 100});
  p.add(LTItem(TextLineType(hline(10, 50, {"a", "\n"}))));
  p.add(LTItem(TextBoxType(hbox({hline(10, 20, {"b", "\n"})}, 4))));
  p.add(LTItem(LTCurve(1, {{0, 0}, {5, 5}}, true, false, false, std::nullopt, std::nullopt)));
  LTFigure fig("F", {60, 60, 10, 10}, utils::MATRIX_IDENTITY);
  fig.add(LTItem(ch(61, 61, 62, 62, "c", "AB+Cd", 5)));
  p.add(LTItem(std::move(fig)));
  // Copies the textbox already added as item 1, so both group outlines have its bbox.
  LTTextGroup inner({TextGroupElement(std::get<TextBoxType>(p.container.items[1]))}, false);
  LTTextGroup outer({TextGroupElement(std::move(inner))}, false);
  p.container.groups = std::vector<LTTextGroup>{std::move(outer)};
  return p;
}

TEST(HTMLConverter, DebugColours) {
  auto log = std::make_shared<WriteLog>();
  auto conv = HTMLConverter::with_debug(log_writer(log), "utf-8", 1, std::nullopt, 1);
  conv.receive_layout(debug_page());
  // Debug level 1 gives textlines magenta and textboxes cyan outlines. The line at y 50..60 gets
  // top 50+100-60=90, and the box at 20..30 gets top 120. Box index 4 is written as 5 in blue, the
  // curve at 0..5 gets top 145, and the "AB+" prefix is dropped from the font name. Groups come
  // last, one red outline per level.
  EXPECT_EQ(body_of(*log),
            "<span style=\"position:absolute; border: gray 1px solid; left:0px; top:50px; width:100px; "
            "height:100px;\"></span>\n"
            "<div style=\"position:absolute; top:50px;\"><a name=\"1\">Page 1</a></div>\n"
            "<span style=\"position:absolute; border: magenta 1px solid; left:10px; top:90px; width:10px; "
            "height:10px;\"></span>\n"
            "<span style=\"position:absolute; border: cyan 1px solid; left:10px; top:120px; width:10px; "
            "height:10px;\"></span>\n"
            "<span style=\"position:absolute; color:blue; left:10px; top:120px; font-size:20px;\">5</span>\n"
            "<div style=\"position:absolute; border: textbox 1px solid; writing-mode:lr-tb; left:10px; top:120px; "
            "width:10px; height:10px;\">b\n</div>"
            "<span style=\"position:absolute; border: black 1px solid; left:0px; top:145px; width:5px; "
            "height:5px;\"></span>\n"
            "<div style=\"position:absolute; border: figure 1px solid; writing-mode:lr-tb; left:60px; top:80px; "
            "width:10px; height:10px;\">"
            "<span style=\"font-family: Cd; font-size:5px\">c</span>"
            "</div>"
            "<span style=\"position:absolute; border: red 1px solid; left:10px; top:120px; width:10px; "
            "height:10px;\"></span>\n"
            "<span style=\"position:absolute; border: red 1px solid; left:10px; top:120px; width:10px; "
            "height:10px;\"></span>\n");
  // Level 0 keeps the defaults.
  auto log0 = std::make_shared<WriteLog>();
  auto conv0 = HTMLConverter::with_debug(log_writer(log0), "utf-8", 1, std::nullopt, 0);
  // Level 0 leaves the default rect colours.
  EXPECT_EQ(conv0.rect_colors(), HTMLConverter::default_rect_colors());
  EXPECT_EQ(conv.text_colors(), HTMLConverter::debug_text_colors());
}

TEST(HTMLConverter, ExactModePlacesCharactersAndOnlyOutlinesBoxes) {
  // Only the exact lowercase string selects exact mode; "Exact" and "exact " give normal output.
  for (const char* mode : {"exact", "Exact", "exact "}) {
    auto log = std::make_shared<WriteLog>();
    HTMLConverter conv(log_writer(log), "utf-8", 1, std::nullopt);
    conv.set_layoutmode(mode);
    conv.set_showpageno(false);
    // Only chars get an outline colour, so no page frame and no textbox border is drawn.
    conv.set_rect_colors({{"char", "green"}});
    LTPage p = page(1, {0, 0, 100, 100});
    p.add(LTItem(ch(61, 61, 62, 62, "&", "AB+Cd", 5)));
    p.add(LTItem(TextBoxType(hbox({hline(10, 20, {"b", "\n"})}, 0))));
    conv.receive_layout(p);
    const bool exact = std::string(mode) == "exact";
    // In exact mode the character gets a green outline and a positioned span at top 50+100-62=88,
    // and the textbox writes nothing. In normal mode the loose character is an unpositioned font
    // span and the textbox is a div.
    EXPECT_EQ(body_of(*log),
              exact ? "<span style=\"position:absolute; border: green 1px solid; left:61px; top:88px; width:1px; "
                      "height:1px;\"></span>\n"
                      "<span style=\"position:absolute; color:black; left:61px; top:88px; font-size:5px;\">&amp;"
                      "</span>\n"
                    : "<span style=\"font-family: Cd; font-size:5px\">&amp;</span>"
                      "<div style=\"position:absolute; border: textbox 1px solid; writing-mode:lr-tb; left:10px; "
                      "top:120px; width:10px; height:10px;\">b\n</div>")
        << mode;
  }
}

TEST(HTMLConverter, ScaleTruncatesTowardZero) {
  auto log = std::make_shared<WriteLog>();
  // Judging by the output, coordinates are multiplied by 1.5 and font sizes by 1.5 times 2.0.
  auto conv = HTMLConverter::with_options(log_writer(log), "utf-8", 1, std::nullopt, 1.5, 2.0);
  LTPage p = page(1, {0, 0, 100, 100});
  p.add(LTItem(LTCurve(1, {{-0.6, 0}, {10.9, 10}}, true, false, false, std::nullopt, std::nullopt)));
  p.add(LTItem(ch(10.9, 0, 12, 1, "x", "F", 3.3)));
  conv.receive_layout(p);
  // The 100x100 frame becomes 150x150, with top 50*1.5=75. The curve's left, -0.6*1.5=-0.9,
  // truncates to 0 and not -1. Its width, 11.5*1.5=17.25, gives 17, and its top is
  // (50+100-10)*1.5=210. The font size 3.3*1.5*2.0=9.9 truncates to 9.
  EXPECT_EQ(body_of(*log),
            "<span style=\"position:absolute; border: gray 1px solid; left:0px; top:75px; width:150px; "
            "height:150px;\"></span>\n"
            "<div style=\"position:absolute; top:75px;\"><a name=\"1\">Page 1</a></div>\n"
            "<span style=\"position:absolute; border: black 1px solid; left:0px; top:210px; width:17px; "
            "height:15px;\"></span>\n"
            "<span style=\"font-family: F; font-size:9px\">x</span>");
}

TEST(HTMLConverter, PagesStackWithTheMarginAndTheFooterLinksThem) {
  for (int margin : {50, 0}) {
    auto log = std::make_shared<WriteLog>();
    HTMLConverter conv(log_writer(log), "utf-8", 1, std::nullopt);
    // The margin is set after construction, so page 1 still starts at 50 in both runs.
    conv.set_pagemargin(margin);
    conv.set_rect_colors({});
    for (int id = 1; id <= 3; ++id) conv.receive_layout(page(id));
    // write_footer() writes the footer directly, linking every page received.
    conv.write_footer();
    // Each page adds its height of 792 plus the margin: 50+792+50=892, then 892+842=1734. With
    // margin 0 the tops are 842 and 1634.
    const std::string second = margin == 50 ? "892" : "842";
    const std::string third = margin == 50 ? "1734" : "1634";
    EXPECT_EQ(body_of(*log), "<div style=\"position:absolute; top:50px;\"><a name=\"1\">Page 1</a></div>\n"
                             "<div style=\"position:absolute; top:" + second +
                                 "px;\"><a name=\"2\">Page 2</a></div>\n"
                                 "<div style=\"position:absolute; top:" + third +
                                 "px;\"><a name=\"3\">Page 3</a></div>\n"
                                 "<div style=\"position:absolute; top:0px;\">Page: <a href=\"#1\">1</a>, "
                                 "<a href=\"#2\">2</a>, <a href=\"#3\">3</a></div>\n</body></html>\n");
  }
}

TEST(HTMLConverter, VerticalBoxesAndIndexNumbers) {
  auto log = std::make_shared<WriteLog>();
  auto conv = HTMLConverter::with_debug(log_writer(log), "", 1, std::nullopt, 1);
  conv.set_showpageno(false);
  conv.set_rect_colors({});
  LTTextLineVertical vline(0.1);
  vline.add_element(ch(10, 10, 20, 20, "v"));
  vline.set_bbox({10, 10, 20, 20});
  LTTextBoxVertical vbox;
  vbox.add(std::move(vline));
  vbox.index = 2147483647;
  LTPage p = page(1, {0, 0, 100, 100});
  p.add(LTItem(TextBoxType(std::move(vbox))));
  conv.receive_layout(p);
  // The printed number is the index plus one: 2147483647 gives 2147483648, so the addition does
  // not wrap at 32 bits.
  EXPECT_NE(log->joined().find(">2147483648</span>\n"), std::string::npos);
  // Vertical boxes use the tb-rl writing mode.
  EXPECT_NE(log->joined().find("writing-mode:tb-rl;"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::converter::test
