// Plain text of analysed pages: the text of every character, annotation,
// text line and text box in stored order (boxes followed by an empty
// line), figures walked into, each page closed by a form feed. Shapes and
// images write nothing. Nothing is written at construction or close.
#pragma once

#include <span>
#include <string_view>

#include "converter/converter_base.h"
#include "layout/types.h"

namespace vantrel::converter {

class TextConverter : public ConverterBase {
 public:
  TextConverter(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                std::optional<layout::LAParams> laparams, bool showpageno);

  // "Page {pageid}\n" first when showpageno is set, the page's items, then
  // a form feed.
  void receive_layout(const layout::LTPage& page);
  // One item; figures and pages are walked into with a work list.
  void render_item(const layout::LTItem& item);
  void write_text(std::string_view text) { write(text); }
  // Nothing is written at close.
  void close() {}

  using ConverterBase::showpageno;

 private:
  void render_items(std::span<const layout::LTItem> items);
  void render_leaf(const layout::LTItem& item);
};

}  // namespace vantrel::converter
