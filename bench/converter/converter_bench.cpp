// Output speed of the four converters on one dense analysed page: four
// columns of 50 lines of 60 characters (a word gap every sixth), a figure
// of text, and 200 shapes. Bytes per second is the output written.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "converter/hocr_converter.h"
#include "converter/html_converter.h"
#include "converter/text_converter.h"
#include "converter/xml_converter.h"

namespace {

using namespace vantrel;
using namespace vantrel::layout;

// Counts what it is given and keeps nothing.
class CountingWriter final : public interp::ByteWriter {
 public:
  // The counter belongs to the caller and must outlive the writer; each write adds its size to it.
  explicit CountingWriter(std::size_t* n) : n_(n) {}
  bool write_all(std::string_view bytes) override {
    *n_ += bytes.size();
    // Writes and flushes always report success, so the converters never see an error.
    return true;
  }
  bool flush() override { return true; }

 private:
  std::size_t* n_;
};

// Each glyph has a 5.5 × 11 box at (x, y) and an 11-point text matrix translated to the same
// point.
LTChar glyph(double x, double y, std::string text) {
  return LTChar::with_colors_matrix({x, y, x + 5.5, y + 11}, std::move(text), "ABCDEF+Times-Roman", 11, true, 5.5,
                                    {11, 0, 0, 11, x, y}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

LTTextLineHorizontal text_line(double x, double y, int chars, int seed) {
  LTTextLineHorizontal line(0.1);
  for (int i = 0; i < chars; ++i) {
    // Every sixth position (i % 6 == 5) is a space annotation, so 60 positions give 50 glyphs and
    // 10 spaces.
    if (i % 6 == 5) {
      line.add_element(LTAnno(" "));
      continue;
    }
    // Letters cycle through a to z, shifted by the seed so that lines differ.
    line.add_element(glyph(x + i * 5.5, y, std::string(1, static_cast<char>('a' + (seed + i) % 26))));
  }
  line.add_element(LTAnno("\n"));
  // The box is set explicitly: 60 positions span 330 units.
  line.set_bbox({x, y, x + chars * 5.5, y + 11});
  return line;
}

LTPage dense_page() {
  // 1400 wide so that four columns fit: the last starts at 20 + 3 × 340 = 1040 and ends at 1370.
  LTPage page(1, {0, 0, 1400, 792}, 0);
  for (int col = 0; col < 4; ++col) {
    LTTextBoxHorizontal box;
    // Lines sit 14 units apart, from y = 740 down to 54; the seed col × 50 + l gives each line its
    // own letters.
    for (int l = 0; l < 50; ++l) box.add(text_line(20 + col * 340, 740 - l * 14, 60, col * 50 + l));
    box.index = col;
    page.add(LTItem(TextBoxType(std::move(box))));
  }
  LTFigure fig("Fm1", {20, 20, 300, 30}, utils::MATRIX_IDENTITY);
  for (int i = 0; i < 40; ++i) fig.add(LTItem(glyph(20 + i * 6, 25, "x")));
  page.add(LTItem(std::move(fig)));
  // Odd indexes add rectangles and even ones curves, 6.5 units apart from x = 10.
  for (int i = 0; i < 200; ++i) {
    const double x = 10 + i * 6.5;
    if (i % 2)
      page.add(LTItem(LTRect(0.5, {x, 10, x + 5, 15}, true, false, false, std::nullopt, std::nullopt)));
    else
      page.add(LTItem(LTCurve(1, {{x, 10}, {x + 2, 14}, {x + 4, 10}}, true, false, false, std::nullopt, std::nullopt)));
  }
  return page;
}

const LTPage& page() {
  // Built once and reused by every converter and iteration.
  static const LTPage p = dense_page();
  return p;
}

template <class Make>
void run(benchmark::State& state, Make make) {
  std::size_t bytes = 0;
  // The converter is built before timing starts; head drops whatever it writes while being
  // constructed, so the counters cover only per-page output.
  auto conv = make(std::make_unique<CountingWriter>(&bytes));
  const std::size_t head = bytes;
  for (auto _ : state) conv.receive_layout(page());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes - head));
  // The average output per receive_layout call.
  state.counters["bytes_per_page"] = static_cast<double>(bytes - head) / static_cast<double>(state.iterations());
}

void BM_Text(benchmark::State& state) {
  run(state, [](auto w) { return converter::TextConverter(std::move(w), "utf-8", 1, std::nullopt, false); });
}
void BM_XML(benchmark::State& state) {
  run(state, [](auto w) { return converter::XMLConverter(std::move(w), "utf-8", 1, std::nullopt); });
}
void BM_HTML(benchmark::State& state) {
  run(state, [](auto w) { return converter::HTMLConverter(std::move(w), "utf-8", 1, std::nullopt); });
}
// Debug colours: every box and group outlined and numbered as well.
void BM_HTMLDebug(benchmark::State& state) {
  run(state, [](auto w) { return converter::HTMLConverter::with_debug(std::move(w), "utf-8", 1, std::nullopt, 1); });
}
void BM_HOCR(benchmark::State& state) {
  run(state, [](auto w) { return converter::HOCRConverter(std::move(w), "utf-8", 1, std::nullopt); });
}

BENCHMARK(BM_Text);
BENCHMARK(BM_XML);
BENCHMARK(BM_HTML);
BENCHMARK(BM_HTMLDebug);
BENCHMARK(BM_HOCR);

}  // namespace
