/*
 * Checks the plain text that TextConverter writes into a WriteLog. For each page it writes an
 * optional "Page N" line, then the text of boxes, lines, characters and annos, found by walking
 * figures and nested containers. Each textbox is followed by an empty line, and each page ends
 * with a form feed. Text pairs a converter with its log, and hello_world_page builds a page with
 * one two-line textbox that several tests reuse.
 */
#include "converter/text_converter.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace vantrel::converter::test {
namespace {

struct Text {
  std::shared_ptr<WriteLog> log = std::make_shared<WriteLog>();
  TextConverter conv;
  // showpageno decides whether each page starts with a "Page N" line.
  explicit Text(bool showpageno = false) : conv(log_writer(log), "utf-8", 1, std::nullopt, showpageno) {}
};

LTPage hello_world_page(std::int32_t id = 1) {
  LTPage p = page(id);
  p.add(LTItem(TextBoxType(hbox({hline(10, 700, {"H", "e", "l", "l", "o", "\n"}),
                                 hline(10, 680, {"W", "o", "r", "l", "d", "\n"})},
                                0))));
  return p;
}

TEST(TextConverter, WritesNothingUntilAPageArrives) {
  Text t;
  t.conv.flush();
  // Construction writes nothing, yet flush() still reaches the writer once.
  EXPECT_TRUE(t.log->writes.empty());
  EXPECT_EQ(t.log->flushes, 1);
}

TEST(TextConverter, EmptyPagesAndPageLines) {
  struct Case {
    bool showpageno;
    std::int32_t pageid;
    const char* want;
  } cases[] = {
      {false, 1, "\f"},
      {true, 7, "Page 7\n\f"},
      {true, 0, "Page 0\n\f"},
      {true, -3, "Page -3\n\f"},
  };
  for (const auto& c : cases) {
    Text t(c.showpageno);
    t.conv.receive_layout(page(c.pageid));
    // Zero and negative ids print as given.
    EXPECT_EQ(t.log->joined(), c.want) << c.pageid;
  }
}

TEST(TextConverter, BoxTextThenAnEmptyLineThenFormFeed) {
  Text t(true);
  t.conv.receive_layout(hello_world_page(3));
  EXPECT_EQ(t.log->joined(), "Page 3\nHello\nWorld\n\n\f");
  // One write per template, box text, box end and form feed.
  EXPECT_EQ(t.log->writes, (std::vector<std::string>{"Page 3\n", "Hello\nWorld\n", "\n", "\f"}));
}

TEST(TextConverter, FiguresAreWalkedAndShapesWriteNothing) {
  LTPage p = page();
  LTFigure outer("Fm1", {0, 0, 100, 100}, utils::MATRIX_IDENTITY);
  LTFigure inner("Fm2", {0, 0, 50, 50}, utils::MATRIX_IDENTITY);
  inner.add(LTItem(ch(1, 1, 2, 2, "x")));
  inner.add(LTItem(LTCurve(1, {{0, 0}, {1, 1}, {2, 0}}, true, false, false, std::nullopt, std::nullopt)));
  outer.add(LTItem(std::move(inner)));
  outer.add(LTItem(TextBoxType(hbox({hline(10, 10, {"a", "b", "\n"})}, 0))));
  outer.add(LTItem(LTRect(1, {0, 0, 5, 5}, true, false, false, std::nullopt, std::nullopt)));
  outer.add(LTItem(LTLine(1, {0, 0}, {5, 5}, true, false, false, std::nullopt, std::nullopt)));
  outer.add(LTItem(LTImage("Im0", {0, 0, 5, 5}, {}, false, 8, {})));
  outer.add(LTItem(LTAnno(" ")));
  p.add(LTItem(std::move(outer)));
  p.add(LTItem(TextLineType(hline(10, 500, {"c", "\n"}))));
  Text t;
  t.conv.receive_layout(p);
  // The inner figure gives "x", while the curve, rect, line and image write nothing. The textbox
  // gives "ab\n" plus its empty line, the anno gives " ", and the bare textline gives "c\n" with
  // no extra empty line.
  EXPECT_EQ(t.log->joined(), "xab\n\n c\n\f");
}

TEST(TextConverter, DeeplyNestedFiguresDoNotRecurse) {
  LTFigure f("F", {0, 0, 1, 1}, utils::MATRIX_IDENTITY);
  f.add(LTItem(ch(0, 0, 1, 1, "z")));
  // Wraps the figure 100000 times; the walk must still reach "z" without running out of stack.
  for (int i = 0; i < 100000; ++i) {
    LTFigure outer("F", {0, 0, 1, 1}, utils::MATRIX_IDENTITY);
    outer.add(LTItem(std::move(f)));
    f = std::move(outer);
  }
  LTPage p = page();
  p.add(LTItem(std::move(f)));
  Text t;
  t.conv.receive_layout(p);
  EXPECT_EQ(t.log->joined(), "z\f");
}

TEST(TextConverter, RightToLeftLinesInDisplayOrder) {
  LTPage p = page();
  p.add(LTItem(TextLineType(hline(10, 500, {"\u05D0", "\u05D1", "\u05D2", "\n"}))));
  Text t;
  t.conv.receive_layout(p);
  // Characters given as alef, bet, gimel come out as gimel, bet, alef.
  EXPECT_EQ(t.log->joined(), "\u05D2\u05D1\u05D0\n\f");
}

TEST(TextConverter, PagesFollowEachOtherWithOnlyFormFeeds) {
  Text t;
  t.conv.receive_layout(hello_world_page(1));
  t.conv.receive_layout(hello_world_page(2));
  // Only each page's form feed separates the pages.
  EXPECT_EQ(t.log->joined(), "Hello\nWorld\n\n\fHello\nWorld\n\n\f");
}

TEST(TextConverter, FailedWritesAreDroppedAndWritingGoesOn) {
  Text t(true);
  // Every second write attempt fails. Of the four attempts, the second ("Hello\nWorld\n") and the
  // fourth ("\f") are dropped, and the first and third are kept.
  t.log->fail_every = 2;
  t.conv.receive_layout(hello_world_page(3));
  t.conv.flush();
  // flush() does not count as a write attempt.
  EXPECT_EQ(t.log->attempts, 4);
  EXPECT_EQ(t.log->writes, (std::vector<std::string>{"Page 3\n", "\n"}));
}

TEST(TextConverter, WholeDocumentFormIntoAString) {
  auto w = std::make_unique<interp::StringWriter>();
  // Keeps a raw pointer before ownership moves into the converter, which keeps the writer alive
  // for the checks.
  auto* sink = w.get();
  TextConverter conv(std::move(w), "utf-8", 1, layout::LAParams{}, false);
  conv.receive_layout(hello_world_page());
  EXPECT_EQ(sink->out, "Hello\nWorld\n\n\f");
  EXPECT_EQ(conv.codec(), "utf-8");
  // pageno() still reports 1 after one page.
  EXPECT_EQ(conv.pageno(), 1);
  EXPECT_TRUE(conv.laparams().has_value());
}

}  // namespace
}  // namespace vantrel::converter::test
