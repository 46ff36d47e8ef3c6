// Plain text of analysed pages: the text of every character, annotation,
// text line and text box in stored order (boxes followed by an empty
// line), figures walked into, each page closed by a form feed. Shapes and
// images write nothing. Nothing is written at construction or close.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "converter/output.h"
#include "layout/params.h"
#include "layout/types.h"

namespace vantrel::converter {

class TextConverter {
 public:
  // `codec` is only kept (output is UTF-8); `pageno` and `laparams` are
  // kept for the caller and not read here.
  TextConverter(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                std::optional<layout::LAParams> laparams, bool showpageno);

  // "Page {pageid}\n" first when showpageno is set, the page's items, then
  // a form feed.
  void receive_layout(const layout::LTPage& page);
  // One item; figures and pages are walked into with a work list.
  void render_item(const layout::LTItem& item);
  void write_text(std::string_view text) { out_.write(text); }
  void flush() { out_.flush(); }

  ByteWriter& writer() const noexcept { return out_.writer(); }
  const std::string& codec() const noexcept { return codec_; }
  std::int32_t pageno() const noexcept { return pageno_; }
  const std::optional<layout::LAParams>& laparams() const noexcept { return laparams_; }
  bool showpageno() const noexcept { return showpageno_; }

 private:
  void render_items(std::span<const layout::LTItem> items);
  void render_leaf(const layout::LTItem& item);

  Output out_;
  std::string codec_;
  std::int32_t pageno_;
  std::optional<layout::LAParams> laparams_;
  bool showpageno_;
};

}  // namespace vantrel::converter
