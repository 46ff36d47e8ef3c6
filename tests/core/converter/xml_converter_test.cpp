/*
 * Tests the XML converter by building pages with fixture helpers, passing them to receive_layout
 * and comparing what a recording writer received. Xml pairs a converter with a shared WriteLog, so
 * a test can read either the joined output or each separate write call. The converter writes its
 * head while it is being constructed and a footer on every close, so body() cuts the head away to
 * compare only what the pages wrote. The cases cover every item kind, attribute and text escaping,
 * rotation rounding, control-character stripping, right-to-left line order, presentation forms and
 * writes that fail.
 */
#include "converter/xml_converter.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace vantrel::converter::test {
namespace {

// body() cuts exactly this many bytes, so it only fits converters made with the "utf-8" codec.
constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<pages>\n";

struct Xml {
  std::shared_ptr<WriteLog> log = std::make_shared<WriteLog>();
  XMLConverter conv;
  // The writer from log_writer shares log with the test, so every write the converter makes,
  // including the head written here, is visible through log.
  explicit Xml(std::string codec = "utf-8") : conv(log_writer(log), std::move(codec), 1, std::nullopt) {}
  // What the pages wrote, without the head.
  std::string body() const { return log->joined().substr(std::string(kHead).size()); }
};

TEST(XMLConverter, HeadAtConstructionFooterAtEveryClose) {
  {
    Xml x;
    EXPECT_EQ(x.log->writes, (std::vector<std::string>{"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n", "<pages>\n"}));
    x.conv.close();
    x.conv.close();
    x.conv.flush();
    // Each close appends its own footer, so two closes give two "</pages>", and the one flush is
    // counted once.
    EXPECT_EQ(x.log->joined(), std::string(kHead) + "</pages>\n</pages>\n");
    EXPECT_EQ(x.log->flushes, 1);
  }
  {
    // With an empty codec, the declaration is written without an encoding attribute.
    Xml x("");
    EXPECT_EQ(x.log->joined(), "<?xml version=\"1.0\" ?>\n<pages>\n");
  }
}

TEST(XMLConverter, EveryItemKind) {
  LTPage p = page(1);
  p.add(LTItem(TextBoxType(hbox({hline(10, 700, {"A", "<", "\n"}, "F+Times")}, 0))));
  // Line widths are truncated to integers (1.9 gives "1", 2.5 gives "2"), while coordinates keep
  // three decimals (12.3456 gives 12.346).
  p.add(LTItem(LTCurve(1.9, {{0, 0}, {12.3456, -1}}, true, false, false, std::nullopt, std::nullopt)));
  // The bbox is ordered from the two points: (3,4) and (1,2) give 1,2,3,4.
  p.add(LTItem(LTLine(2.5, {3, 4}, {1, 2}, true, false, false, std::nullopt, std::nullopt)));
  // The rect's bbox {10,20,0,5} is written with min and max ordered, as 0,5,10,20.
  p.add(LTItem(LTRect(0, {10, 20, 0, 5}, true, false, false, std::nullopt, std::nullopt)));
  // Only the truncated width and height are written (30.7 by 20.2 gives 30 and 20), not the name.
  p.add(LTItem(LTImage("Im1", {0, 0, 30.7, 20.2}, {}, false, 8, {})));
  // The figure is written as 10,20,40,60, with the last two numbers added to the first two. The
  // quote and bracket in its name are escaped as attribute text.
  LTFigure fig("a\"<b", {10, 20, 30, 40}, utils::MATRIX_IDENTITY);
  fig.add(LTItem(ch(11, 21, 12, 22, "x", "F\"1", 1)));
  fig.add(LTItem(LTRect(1, {11, 21, 12, 22}, true, false, false, std::nullopt, std::nullopt)));
  p.add(LTItem(std::move(fig)));
  LTTextLineVertical vline(0.1);
  vline.add_element(ch(100, 100, 110, 110, "v"));
  vline.set_bbox({100, 100, 110, 110});
  LTTextBoxVertical vbox;
  vbox.add(std::move(vline));
  // index becomes the textbox id, and a vertical box also gets wmode="vertical".
  vbox.index = 2;
  p.add(LTItem(TextBoxType(vbox)));
  p.add(LTItem(LTAnno(" ")));

  // After the items, groups are written inside <layout>. Boxes appear there as empty elements that
  // carry only id and bbox, and each group's bbox is the union of its members: 10..110 by 100..710
  // for the outer group.
  LTTextGroup inner({TextGroupElement(std::get<TextBoxType>(p.container.items[0]))}, false);
  LTTextGroup outer({TextGroupElement(std::move(inner)), TextGroupElement(TextBoxType(vbox))}, false);
  p.container.groups = std::vector<LTTextGroup>{std::move(outer)};

  Xml x;
  x.conv.receive_layout(p);
  EXPECT_EQ(x.body(),
            "<page id=\"1\" bbox=\"0.000,0.000,612.000,792.000\" rotate=\"0\">\n"
            "<textbox id=\"0\" bbox=\"10.000,700.000,30.000,710.000\">\n"
            "<textline bbox=\"10.000,700.000,30.000,710.000\">\n"
            "<text font=\"F+Times\" bbox=\"10.000,700.000,20.000,710.000\" size=\"10.000\">A</text>\n"
            "<text font=\"F+Times\" bbox=\"20.000,700.000,30.000,710.000\" size=\"10.000\">&lt;</text>\n"
            "<text>\n</text>\n"
            "</textline>\n"
            "</textbox>\n"
            "<curve linewidth=\"1\" bbox=\"0.000,-1.000,12.346,0.000\" pts=\"0.000,0.000,12.346,-1.000\"/>\n"
            "<line linewidth=\"2\" bbox=\"1.000,2.000,3.000,4.000\" />\n"
            "<rect linewidth=\"0\" bbox=\"0.000,5.000,10.000,20.000\" />\n"
            "<image width=\"30\" height=\"20\" />\n"
            "<figure name=\"a&quot;&lt;b\" bbox=\"10.000,20.000,40.000,60.000\">\n"
            "<text font=\"F&quot;1\" bbox=\"11.000,21.000,12.000,22.000\" size=\"1.000\">x</text>\n"
            "<rect linewidth=\"1\" bbox=\"11.000,21.000,12.000,22.000\" />\n"
            "</figure>\n"
            "<textbox id=\"2\" bbox=\"100.000,100.000,110.000,110.000\" wmode=\"vertical\">\n"
            "<textline bbox=\"100.000,100.000,110.000,110.000\">\n"
            "<text font=\"F1\" bbox=\"100.000,100.000,110.000,110.000\" size=\"10.000\">v</text>\n"
            "</textline>\n"
            "</textbox>\n"
            "<text> </text>\n"
            "<layout>\n"
            "<textgroup bbox=\"10.000,100.000,110.000,710.000\">\n"
            "<textgroup bbox=\"10.000,700.000,30.000,710.000\">\n"
            "<textbox id=\"0\" bbox=\"10.000,700.000,30.000,710.000\" />\n"
            "</textgroup>\n"
            "<textbox id=\"2\" bbox=\"100.000,100.000,110.000,110.000\" />\n"
            "</textgroup>\n"
            "</layout>\n"
            "</page>\n");
}

// Each tag template is one write and each text body is a separate write, which line_bodies depends
// on.
TEST(XMLConverter, OneWritePerTemplateAndTextBody) {
  LTPage p = page(4);
  p.add(LTItem(ch(1, 2, 3, 4, "&")));
  Xml x;
  x.conv.receive_layout(p);
  const std::vector<std::string> want{
      "<page id=\"4\" bbox=\"0.000,0.000,612.000,792.000\" rotate=\"0\">\n",
      "<text font=\"F1\" bbox=\"1.000,2.000,3.000,4.000\" size=\"10.000\">", "&amp;", "</text>\n", "</page>\n"};
  // The first two writes are the head.
  EXPECT_EQ(std::vector<std::string>(x.log->writes.begin() + 2, x.log->writes.end()), want);
}

// Rotation is truncated toward zero (90.7 gives 90, -0.5 gives 0) and clamped to the int range
// (1e300 gives 2147483647).
TEST(XMLConverter, RotationAsTruncatedIntegerAndEmptyGroupList) {
  struct Case {
    double rotate;
    bool groups;
    const char* want;
  } cases[] = {
      {90.7, false, "<page id=\"1\" bbox=\"0.000,0.000,10.000,10.000\" rotate=\"90\">\n</page>\n"},
      {-0.5, false, "<page id=\"1\" bbox=\"0.000,0.000,10.000,10.000\" rotate=\"0\">\n</page>\n"},
      {1e300, false, "<page id=\"1\" bbox=\"0.000,0.000,10.000,10.000\" rotate=\"2147483647\">\n</page>\n"},
      {0, true, "<page id=\"1\" bbox=\"0.000,0.000,10.000,10.000\" rotate=\"0\">\n<layout>\n</layout>\n</page>\n"},
  };
  for (const auto& c : cases) {
    LTPage p = page(1, {0, 0, 10, 10}, c.rotate);
    // A present but empty group list still writes an empty <layout> element, and an absent one
    // writes nothing.
    if (c.groups) p.container.groups.emplace();
    Xml x;
    x.conv.receive_layout(p);
    EXPECT_EQ(x.body(), c.want) << c.rotate;
  }
}

// Stripping acts only on text bodies. The font attribute keeps \x02, tab, LF and CR stay, and
// \x0b, \x1f and \x01 are removed.
TEST(XMLConverter, StripControlOnlyFromTextBodies) {
  LTPage p = page();
  p.add(LTItem(ch(1, 2, 3, 4, "\x01", "F\x02")));
  p.add(LTItem(LTAnno("\t\n\r\x0b\x1f<")));
  for (bool strip : {false, true}) {
    Xml x;
    x.conv.set_stripcontrol(strip);
    x.conv.receive_layout(p);
    const std::string body = strip ? "" : "\x01";
    const std::string anno = strip ? "\t\n\r&lt;" : "\t\n\r\x0b\x1f&lt;";
    EXPECT_EQ(x.body(), "<page id=\"1\" bbox=\"0.000,0.000,612.000,792.000\" rotate=\"0\">\n"
                        "<text font=\"F\x02\" bbox=\"1.000,2.000,3.000,4.000\" size=\"10.000\">" +
                            body + "</text>\n<text>" + anno + "</text>\n</page>\n")
        << strip;
  }
}

// The text bodies of a page holding one text line of these elements.
std::vector<std::string> line_bodies(const std::vector<TextLineElement>& elements) {
  LTTextLineHorizontal line(0.1);
  for (const auto& e : elements) line.add_element(e);
  line.set_bbox({0, 0, 1, 1});
  LTPage p = page();
  p.add(LTItem(TextLineType(std::move(line))));
  Xml x;
  x.conv.receive_layout(p);
  std::vector<std::string> bodies;
  const auto& w = x.log->writes;
  // Starts at 1 because the body is the write before each "</text>\n".
  for (std::size_t i = 1; i < w.size(); ++i)
    if (w[i] == "</text>\n") bodies.push_back(w[i - 1]);
  return bodies;
}

TEST(XMLConverter, LinesInDisplayOrder) {
  using V = std::vector<std::string>;
  const auto c = [](const char* t) { return TextLineElement(ch(0, 0, 1, 1, t)); };
  const auto a = [](const char* t) { return TextLineElement(LTAnno(t)); };
  // One character per element: mapped back through the visual text.
  EXPECT_EQ(line_bodies({c("\u05D0"), c("\u05D1"), a(" "), c("x"), a("\n")}),
            (V{"x", " ", "\u05D1", "\u05D0", "\n"}));
  // Repeated letters are taken first in, first out.
  EXPECT_EQ(line_bodies({c("\u05D0"), c("\u05D0"), c("\u05D1"), a("\n"), a("\n")}),
            (V{"\u05D1", "\u05D0", "\u05D0", "\n", "\n"}));
  // A two-letter element: the visual text is the exact reverse, so reversed.
  EXPECT_EQ(line_bodies({c("\u05D0"), c("\u05D1\u05D2"), a("\n")}), (V{"\u05D1\u05D2", "\u05D0", "\n"}));
  // Neither mappable nor a plain reversal: stored order.
  EXPECT_EQ(line_bodies({c("\u05D0\u05D1"), a(" "), c("c"), c("d")}), (V{"\u05D0\u05D1", " ", "c", "d"}));
  // Only newline annotations.
  EXPECT_EQ(line_bodies({a("\n"), a("\n")}), (V{"\n", "\n"}));
  // Left-to-right text keeps its order.
  EXPECT_EQ(line_bodies({c("a"), c("b"), a("\n")}), (V{"a", "b", "\n"}));
}

TEST(XMLConverter, PresentationFormsComposed) {
  LTPage p = page();
  p.add(LTItem(ch(1, 2, 3, 4, "\uFEFB")));
  p.add(LTItem(ch(1, 2, 3, 4, "\uFB01")));
  Xml x;
  x.conv.receive_layout(p);
  // U+FEFB is written as the two letters U+0644 U+0627, while U+FB01 stays unchanged.
  EXPECT_NE(x.body().find(">\u0644\u0627</text>"), std::string::npos);
  EXPECT_NE(x.body().find(">\uFB01</text>"), std::string::npos);
}

TEST(XMLConverter, FailedWritesAreDropped) {
  auto log = std::make_shared<WriteLog>();
  log->fail_every = 3;
  XMLConverter conv(log_writer(log), "utf-8", 1, std::nullopt);
  LTPage p = page();
  p.add(LTItem(ch(1, 2, 3, 4, "q")));
  conv.receive_layout(p);
  conv.close();
  conv.flush();
  // Eight writes are tried: the two head writes, the page opening, the text template, its body,
  // the text close, the page close and the footer. Two of them fail and are not logged, and the
  // writes after them still happen, so the footer is last.
  EXPECT_EQ(log->attempts, 8);
  EXPECT_EQ(log->writes.size(), 6u);
  EXPECT_EQ(log->writes.back(), "</pages>\n");
}

}  // namespace
}  // namespace vantrel::converter::test
