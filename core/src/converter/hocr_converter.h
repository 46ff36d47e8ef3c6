// hOCR of analysed pages: an XHTML document in which every page is an
// ocr_page division, every text box an ocr_block, every text line an
// ocr_line and every word an ocrx_word span, each with its box in whole
// units measured down from the page's top edge. Characters gather into a
// word until an annotation, a white-space character or a change of font,
// size or baseline ends it; a word still open when a page ends stays open.
// The head is written at construction, the closing part at close.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "converter/converter_base.h"
#include "layout/types.h"
#include "utils/matrix.h"

namespace vantrel::converter {

class HOCRConverter : public ConverterBase {
 public:
  // Writes the head (naming `codec` unless it is empty) and "<body>\n".
  HOCRConverter(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                std::optional<layout::LAParams> laparams, bool stripcontrol = false);

  using ConverterBase::set_stripcontrol;
  using ConverterBase::stripcontrol;

  void receive_layout(const layout::LTPage& page);
  // One item; figures and pages are walked into with a work list.
  void render_item(const layout::LTItem& item);
  void render_textline_element(const layout::TextLineElement& e);
  void process_char(const layout::LTChar& c);
  // Writes the open word, if any, and closes it.
  void write_word();
  // Text outside words, unescaped; control characters removed when
  // stripcontrol is set.
  void write_text(std::string_view text);
  // The open word, then the closing part.
  void close();
  void write_footer();

  bool within_chars() const noexcept { return within_chars_; }

 private:
  void write_header();
  void render_items(std::span<const layout::LTItem> items);
  void render_leaf(const layout::LTItem& item);
  void render_anno(const layout::LTAnno& a);
  template <class Line>
  void render_line(const Line& line);
  // "bbox x0 top x1 bottom", y measured down from the current page's top.
  void append_bbox_repr(std::string& out, const utils::Rect& bbox) const;

  bool within_chars_ = false;
  utils::Rect page_bbox_{0, 0, 0, 0};
  std::string working_text_;
  utils::Rect working_bbox_{0, 0, 0, 0};
  std::string working_font_;
  double working_size_ = 0.0;
};

}  // namespace vantrel::converter
