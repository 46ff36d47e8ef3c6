// Pages built from item lists for the converter tests, and a writer that
// keeps every write apart (or fails on request).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interp/byte_writer.h"
#include "layout/types.h"

namespace vantrel::converter::test {

using namespace layout;

struct WriteLog {
  std::vector<std::string> writes;  // the successful ones
  int attempts = 0;
  int flushes = 0;
  int fail_every = 0;  // every n-th write fails (0: none)

  std::string joined() const {
    std::string s;
    for (const auto& w : writes) s += w;
    return s;
  }
};

class LogWriter final : public interp::ByteWriter {
 public:
  explicit LogWriter(std::shared_ptr<WriteLog> log) : log_(std::move(log)) {}
  bool write_all(std::string_view bytes) override {
    ++log_->attempts;
    if (log_->fail_every > 0 && log_->attempts % log_->fail_every == 0) return false;
    log_->writes.emplace_back(bytes);
    return true;
  }
  bool flush() override {
    ++log_->flushes;
    return log_->fail_every == 0;
  }

 private:
  std::shared_ptr<WriteLog> log_;
};

inline std::unique_ptr<interp::ByteWriter> log_writer(const std::shared_ptr<WriteLog>& log) {
  return std::make_unique<LogWriter>(log);
}

inline LTChar ch(double x0, double y0, double x1, double y1, std::string text, std::string font = "F1",
                 double size = 10) {
  return LTChar::with_colors_matrix({x0, y0, x1, y1}, std::move(text), std::move(font), size, true, 0,
                                    utils::MATRIX_IDENTITY, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// A horizontal line of one character per element of `texts` (an element
// " " or "\n" becomes an annotation), 10 units per character from x, base y.
inline LTTextLineHorizontal hline(double x, double y, const std::vector<std::string>& texts,
                                  std::string font = "F1", double size = 10) {
  LTTextLineHorizontal line(0.1);
  double cx = x;
  for (const auto& t : texts) {
    if (t == " " || t == "\n") {
      line.add_element(LTAnno(t));
    } else {
      line.add_element(ch(cx, y, cx + 10, y + size, t, font, size));
      cx += 10;
    }
  }
  line.set_bbox({x, y, cx, y + size});
  return line;
}

inline LTTextBoxHorizontal hbox(std::vector<LTTextLineHorizontal> lines, std::int32_t index) {
  LTTextBoxHorizontal box;
  for (auto& l : lines) box.add(std::move(l));
  box.index = index;
  return box;
}

inline LTPage page(std::int32_t id = 1, Rect bbox = {0, 0, 612, 792}, double rotate = 0) {
  return LTPage(id, bbox, rotate);
}

}  // namespace vantrel::converter::test
