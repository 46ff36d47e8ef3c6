/*
 * Plain text conversion of analysed pages. receive_layout writes an optional page heading, then
 * walks the page's items depth first, entering figures and nested pages through child_items. It
 * writes each leaf's text and ends the page with a form feed.
 */
#include "converter/text_converter.h"

#include <utility>

#include "converter/item_walk.h"

namespace vantrel::converter {

using layout::LTItem;

TextConverter::TextConverter(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                             std::optional<layout::LAParams> laparams, bool showpageno)
    : ConverterBase(std::move(outfp), std::move(codec), pageno, std::move(laparams), showpageno, false) {}

void TextConverter::receive_layout(const layout::LTPage& page) {
  if (showpageno()) {
    std::string line = "Page ";
    append_int(line, page.pageid);
    line += '\n';
    write(line);
  }
  render_items(page.iter());
  write("\f");
}

void TextConverter::render_item(const LTItem& item) { render_items({&item, 1}); }

void TextConverter::render_items(std::span<const LTItem> items) {
  // The leave callback is empty, so finishing a figure or nested page writes nothing and its text
  // runs straight into what follows.
  walk_items(items, child_items, [this](const LTItem& item) { render_leaf(item); }, [] {});
}

void TextConverter::render_leaf(const LTItem& item) {
  if (const auto* c = std::get_if<layout::LTChar>(&item)) {
    write(c->text.get());
  } else if (const auto* a = std::get_if<layout::LTAnno>(&item)) {
    write(a->text.get());
  } else if (const auto* line = std::get_if<layout::TextLineType>(&item)) {
    write(line->get_text());
  } else if (const auto* box = std::get_if<layout::TextBoxType>(&item)) {
    // One newline more after each box's own text keeps boxes apart.
    write(box->get_text());
    write("\n");
  }
  // Curves, lines, rectangles and images write nothing.
}

}  // namespace vantrel::converter
