// XML of analysed pages: a declaration and <pages> written at construction,
// one <page> element per page with every character and annotation as a
// <text> element inside its line, box or figure, shapes and images as
// empty elements, the text-box grouping as a <layout> tree, and </pages>
// at close. Lines are written in display order (right-to-left text
// reordered); text bodies are escaped, and stripped of control characters
// when asked.
#pragma once

#include <span>
#include <string_view>

#include "converter/converter_base.h"
#include "layout/types.h"

namespace vantrel::converter {

class XMLConverter : public ConverterBase {
 public:
  // Writes the declaration (naming `codec` unless it is empty) and "<pages>\n".
  XMLConverter(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
               std::optional<layout::LAParams> laparams, bool stripcontrol = false);

  using ConverterBase::set_stripcontrol;
  using ConverterBase::stripcontrol;

  void receive_layout(const layout::LTPage& page);
  // One item; figures are walked into with a work list.
  void render_item(const layout::LTItem& item);
  // One group as a <textgroup> tree (nested groups walked with a work list).
  void show_group(const layout::LTTextGroup& group);
  void render_textline_element(const layout::TextLineElement& e);
  // The elements of one line in display order; trailing newline
  // annotations last.
  void render_textline_elements_with_bidi(std::span<const layout::TextLineElement> elements);
  // A text body: control characters removed when stripcontrol is set, then
  // escaped.
  void write_text(std::string_view text);
  void write_footer() { write("</pages>\n"); }
  void close() { write_footer(); }

 private:
  void write_header();
  void render_items(std::span<const layout::LTItem> items);
  // Everything but figures and pages.
  void render_leaf(const layout::LTItem& item);
  void render_char(const layout::LTChar& c);
  void render_anno(const layout::LTAnno& a);
  template <class Line>
  void render_line(const Line& line);
  template <class Box>
  void render_box(const Box& box, bool vertical);
  void write_curve_like(std::string_view tag, const layout::LTCurve& c);
};

}  // namespace vantrel::converter
