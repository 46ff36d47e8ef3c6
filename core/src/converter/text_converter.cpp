#include "converter/text_converter.h"

#include <utility>

namespace vantrel::converter {

using layout::LTItem;

namespace {

// The items of a figure or page item, or null for any other kind.
const std::vector<LTItem>* child_items(const LTItem& item) noexcept {
  if (const auto* fig = std::get_if<layout::Owned<layout::LTFigure>>(&item)) return *fig ? &(*fig)->iter() : nullptr;
  if (const auto* pg = std::get_if<layout::Owned<layout::LTPage>>(&item)) return *pg ? &(*pg)->iter() : nullptr;
  return nullptr;
}

}  // namespace

TextConverter::TextConverter(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                             std::optional<layout::LAParams> laparams, bool showpageno)
    : out_(std::move(outfp)),
      codec_(std::move(codec)),
      pageno_(pageno),
      laparams_(std::move(laparams)),
      showpageno_(showpageno) {}

void TextConverter::receive_layout(const layout::LTPage& page) {
  if (showpageno_) {
    std::string line = "Page ";
    append_int(line, page.pageid);
    line += '\n';
    out_.write(line);
  }
  render_items(page.iter());
  out_.write("\f");
}

void TextConverter::render_item(const LTItem& item) { render_items({&item, 1}); }

void TextConverter::render_items(std::span<const LTItem> items) {
  struct Frame {
    std::span<const LTItem> items;
    std::size_t next;
  };
  // Figures nest as deep as the content made them: a stack, not recursion.
  std::vector<Frame> stack{{items, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.items.size()) {
      stack.pop_back();
      continue;
    }
    const LTItem& item = f.items[f.next++];
    if (const auto* inner = child_items(item)) {
      stack.push_back({*inner, 0});
    } else {
      render_leaf(item);
    }
  }
}

void TextConverter::render_leaf(const LTItem& item) {
  if (const auto* c = std::get_if<layout::LTChar>(&item)) {
    out_.write(c->text);
  } else if (const auto* a = std::get_if<layout::LTAnno>(&item)) {
    out_.write(a->text);
  } else if (const auto* line = std::get_if<layout::TextLineType>(&item)) {
    out_.write(line->get_text());
  } else if (const auto* box = std::get_if<layout::TextBoxType>(&item)) {
    out_.write(box->get_text());
    out_.write("\n");
  }
  // Curves, lines, rectangles and images write nothing.
}

}  // namespace vantrel::converter
