// A writer that refuses everything: every converter still makes every
// write it would have made (nothing stops at the first failure) and
// flushes when asked.
#include <gtest/gtest.h>

#include "converter/hocr_converter.h"
#include "converter/html_converter.h"
#include "converter/text_converter.h"
#include "converter/xml_converter.h"
#include "fixtures.h"

namespace vantrel::converter::test {
namespace {

LTPage busy_page() {
  LTPage p = page(1, {0, 0, 100, 100});
  p.add(LTItem(TextBoxType(hbox({hline(10, 50, {"a", "b", " ", "c", "\n"})}, 0))));
  p.add(LTItem(LTCurve(1, {{0, 0}, {5, 5}}, true, false, false, std::nullopt, std::nullopt)));
  LTFigure fig("F", {0, 0, 10, 10}, utils::MATRIX_IDENTITY);
  fig.add(LTItem(ch(1, 1, 2, 2, "x")));
  p.add(LTItem(std::move(fig)));
  return p;
}

// Writes attempted for one page and a close, with a writer that works or
// refuses everything.
template <class Make>
std::pair<int, int> attempts(Make make) {
  int counts[2];
  for (int fail = 0; fail < 2; ++fail) {
    auto log = std::make_shared<WriteLog>();
    log->fail_every = fail ? 1 : 0;
    auto conv = make(log_writer(log));
    conv.receive_layout(busy_page());
    if constexpr (!std::is_same_v<decltype(conv), TextConverter>) conv.close();
    conv.flush();
    EXPECT_EQ(log->flushes, 1);
    if (fail) {
      EXPECT_TRUE(log->writes.empty());
    }
    counts[fail] = log->attempts;
  }
  return {counts[0], counts[1]};
}

TEST(ConverterFailingWriter, EveryWriteIsStillAttempted) {
  const auto text = attempts([](auto w) { return TextConverter(std::move(w), "utf-8", 1, std::nullopt, true); });
  const auto xml = attempts([](auto w) { return XMLConverter(std::move(w), "utf-8", 1, std::nullopt); });
  const auto html = attempts([](auto w) { return HTMLConverter::with_debug(std::move(w), "utf-8", 1, std::nullopt, 1); });
  const auto hocr = attempts([](auto w) { return HOCRConverter(std::move(w), "utf-8", 1, std::nullopt); });
  for (const auto& [ok, failing] : {text, xml, html, hocr}) {
    EXPECT_GT(ok, 3);
    EXPECT_EQ(ok, failing);
  }
}

}  // namespace
}  // namespace vantrel::converter::test
