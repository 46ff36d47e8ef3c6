/*
 * Writes HTML of absolutely positioned elements: each page is stacked below the previous one
 * through yoffset_, which grows by the page's top edge before its items and by pagemargin_ after
 * them. Figures open and close divs around their children; characters are placed one by one when
 * exact() holds, else written as inline font spans, and text boxes get a number label and, outside
 * exact mode, a div holding their text. The colour maps decide which kinds get borders or labels,
 * and a kind missing from its map writes nothing. The footer links to pages 1 through pageno() -
 * 1.
 */
#include "converter/html_converter.h"

#include <utility>
#include <vector>

#include "converter/item_walk.h"
#include "utils/text.h"

namespace vantrel::converter {

using layout::LTItem;

// Page numbers are shown and control characters are not stripped; the head is written here, before
// any factory sets its options.
HTMLConverter::HTMLConverter(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                             std::optional<layout::LAParams> laparams)
    : ConverterBase(std::move(outfp), std::move(codec), pageno, std::move(laparams), true, false),
      rect_colors_(default_rect_colors()),
      text_colors_(default_text_colors()) {
  write_header();
}

HTMLConverter HTMLConverter::with_debug(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                                        std::optional<layout::LAParams> laparams, std::int32_t debug) {
  HTMLConverter c(std::move(outfp), std::move(codec), pageno, std::move(laparams));
  // A debug level of 0 or below keeps the default maps.
  if (debug > 0) {
    c.rect_colors_ = debug_rect_colors();
    c.text_colors_ = debug_text_colors();
  }
  return c;
}

HTMLConverter HTMLConverter::with_options(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                                          std::optional<layout::LAParams> laparams, double scale, double fontscale) {
  HTMLConverter c(std::move(outfp), std::move(codec), pageno, std::move(laparams));
  // Set after the head is written, which uses neither value.
  c.scale_ = scale;
  c.fontscale_ = fontscale;
  return c;
}

// By default only curve and page borders and character text appear; figures, lines, boxes and
// groups get no border and boxes no number label.
ColorMap HTMLConverter::default_rect_colors() { return {{"curve", "black"}, {"page", "gray"}}; }

ColorMap HTMLConverter::default_text_colors() { return {{"char", "black"}}; }

ColorMap HTMLConverter::debug_rect_colors() {
  ColorMap m = default_rect_colors();
  m.emplace("figure", "yellow");
  m.emplace("textline", "magenta");
  m.emplace("textbox", "cyan");
  m.emplace("textgroup", "red");
  return m;
}

ColorMap HTMLConverter::debug_text_colors() {
  ColorMap m = default_text_colors();
  m.emplace("textbox", "blue");
  return m;
}

void HTMLConverter::write_header() {
  write("<html><head>\n");
  write_codec_line("<meta http-equiv=\"Content-Type\" content=\"text/html\">\n",
                   "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=", "\">\n");
  write("</head><body>\n");
}

void HTMLConverter::receive_layout(const layout::LTPage& page) {
  // With yoffset_ at 0 and a page top of 792, the page label sits at top 0 and the next page
  // begins 792 plus the margin further down.
  yoffset_ += page.y1();
  place_border("page", page);
  if (showpageno()) {
    buf_ = "<div style=\"position:absolute; top:";
    append_int(buf_, to_int((yoffset_ - page.y1()) * scale_));
    buf_ += "px;\"><a name=\"";
    append_int(buf_, page.pageid);
    buf_ += "\">Page ";
    append_int(buf_, page.pageid);
    buf_ += "</a></div>\n";
    write(buf_);
  }
  render_items(page.iter());
  // Groups are drawn only when the page carries them, after all of the page's items.
  if (const auto& groups = page.groups())
    for (const layout::LTTextGroup& g : *groups) show_group(g);
  // The count advanced here is what write_footer turns into page links.
  advance_pageno();
  yoffset_ += pagemargin_;
}

void HTMLConverter::render_item(const LTItem& item) { render_items({&item, 1}); }

void HTMLConverter::render_items(std::span<const LTItem> items) {
  walk_into_figures(
      items,
      [this](const layout::LTFigure& figure) {
        // Opens the figure's div; the last callback closes it with end_div after the figure's
        // children.
        begin_div("figure", figure.x0(), figure.y1(), figure.width(), figure.height(), "lr-tb");
      },
      [this](const LTItem& item) { render_leaf(item); }, [this] { end_div(); });
}

void HTMLConverter::render_leaf(const LTItem& item) {
  // The cases rely on the order of LTItem's alternatives, so any change to that order must be
  // matched here.
  switch (item.index()) {
    case 0: {
      const auto& c = std::get<layout::LTChar>(item);
      // Exact mode places each character at its own position; otherwise characters flow as inline
      // spans that carry only font and size.
      if (exact()) {
        place_border("char", c);
        place_text("char", c.text.get(), c.x0(), c.y1(), c.size);
      } else {
        put_text(c.text.get(), utils::make_compat_str(c.fontname.get()), c.size);
      }
      break;
    }
    case 1:
      write_text(std::get<layout::LTAnno>(item).text.get());
      break;
    case 2:
      place_border("curve", std::get<layout::LTCurve>(item));
      break;
    case 5:
      place_image(std::get<layout::LTImage>(item));
      break;
    case 6:
      place_border("textline", std::get<layout::TextLineType>(item));
      break;
    case 7: {
      const auto& box = std::get<layout::TextBoxType>(item);
      // Vertical boxes get the tb-rl writing mode, all others lr-tb.
      std::visit([this, &box](const auto& b) { render_box(b, box.is_vertical() ? "tb-rl" : "lr-tb"); },
                 static_cast<const layout::TextBoxType::variant&>(box));
      break;
    }
    default:  // lines, rectangles and pages inside pages write nothing
      break;
  }
}

template <class Box>
void HTMLConverter::render_box(const Box& box, std::string_view writing_mode) {
  place_border("textbox", box);
  // In 64 bits: an index of INT32_MAX shows as 2147483648, not wrapped.
  std::string number;
  append_int(number, std::int64_t{box.index} + 1);
  // The number label appears only when "textbox" is in text_colors_, which the debug maps add.
  place_text("textbox", number, box.x0(), box.y1(), 20);
  // In exact mode the characters were already placed one by one, so the box's text is not written
  // again.
  if (exact()) return;
  begin_div("textbox", box.x0(), box.y1(), box.width(), box.height(), writing_mode);
  write_text(box.get_text());
  end_div();
}

void HTMLConverter::show_group(const layout::LTTextGroup& group) {
  // Groups nest as deep as the grouping went: a stack, not recursion.
  std::vector<const layout::LTTextGroup*> stack{&group};
  while (!stack.empty()) {
    const layout::LTTextGroup* g = stack.back();
    stack.pop_back();
    place_border("textgroup", *g);
    // Children pushed last to first come off first to last.
    for (std::size_t i = g->elements.size(); i-- > 0;) {
      // Only group children are descended into; null groups and other elements are skipped.
      if (const auto* child = std::get_if<layout::Owned<layout::LTTextGroup>>(&g->elements[i]))
        if (*child) stack.push_back(child->get());
    }
  }
}

void HTMLConverter::append_position(std::string& out, double x, double y, double w, double h) const {
  out += "left:";
  append_int(out, px_x(x));
  out += "px; top:";
  append_int(out, px_y(y));
  out += "px; width:";
  append_int(out, px_len(w));
  out += "px; height:";
  append_int(out, px_len(h));
  out += "px;";
}

void HTMLConverter::place_rect(std::string_view kind, double x, double y, double w, double h) {
  // A kind without a colour writes no border at all.
  const auto colour = rect_colors_.find(kind);
  if (colour == rect_colors_.end()) return;
  buf_ = "<span style=\"position:absolute; border: ";
  buf_ += colour->second;
  buf_ += " 1px solid; ";
  append_position(buf_, x, y, w, h);
  buf_ += "\"></span>\n";
  write(buf_);
}

void HTMLConverter::place_text(std::string_view kind, std::string_view text, double x, double y, double size) {
  const auto colour = text_colors_.find(kind);
  if (colour == text_colors_.end()) return;
  buf_ = "<span style=\"position:absolute; color:";
  buf_ += colour->second;
  buf_ += "; left:";
  append_int(buf_, px_x(x));
  buf_ += "px; top:";
  append_int(buf_, px_y(y));
  buf_ += "px; font-size:";
  append_int(buf_, px_font(size));
  buf_ += "px;\">";
  write(buf_);
  write_text(text);
  write("</span>\n");
}

void HTMLConverter::put_text(std::string_view text, std::string_view fontname, double size) {
  // The family without a subset tag ("ABCDEF+Times" gives "Times").
  const std::size_t plus = fontname.rfind('+');
  // A name without '+' is kept whole; with several, only the part after the last one is kept.
  const std::string_view family = plus == std::string_view::npos ? fontname : fontname.substr(plus + 1);
  buf_ = "<span style=\"font-family: ";
  utils::append_enc(buf_, family);
  buf_ += "; font-size:";
  append_int(buf_, px_font(size));
  buf_ += "px\">";
  write(buf_);
  write_text(text);
  write("</span>");
}

void HTMLConverter::begin_div(std::string_view word, double x, double y, double w, double h,
                              std::string_view writing_mode) {
  // `word` stands where the border colour goes in the style.
  buf_ = "<div style=\"position:absolute; border: ";
  buf_ += word;
  buf_ += " 1px solid; writing-mode:";
  buf_ += writing_mode;
  buf_ += "; ";
  append_position(buf_, x, y, w, h);
  buf_ += "\">";
  write(buf_);
}

void HTMLConverter::place_image(const layout::LTImage& image) {
  buf_ = "<img src=\"";
  utils::append_enc(buf_, image.name);
  buf_ += "\" border=\"1\" style=\"position:absolute; left:";
  append_int(buf_, px_x(image.x0()));
  buf_ += "px; top:";
  append_int(buf_, px_y(image.y1()));
  buf_ += "px;\" width=\"";
  append_int(buf_, px_len(image.width()));
  buf_ += "\" height=\"";
  append_int(buf_, px_len(image.height()));
  buf_ += "\" />\n";
  write(buf_);
}

void HTMLConverter::write_text(std::string_view text) {
  // This reuses buf_, so callers such as place_text write their own buf_ before calling it.
  buf_.clear();
  utils::append_enc(buf_, text);
  write(buf_);
}

void HTMLConverter::write_footer() {
  buf_ = "<div style=\"position:absolute; top:0px;\">Page: ";
  // Started at pageno 1 with three pages received, pageno is 4 and the links are 1, 2, 3; they
  // match receive_layout's anchors only where page ids run 1, 2, 3.
  for (std::int32_t j = 1; j < pageno(); ++j) {
    if (j > 1) buf_ += ", ";
    buf_ += "<a href=\"#";
    append_int(buf_, j);
    buf_ += "\">";
    append_int(buf_, j);
    buf_ += "</a>";
  }
  buf_ += "</div>\n";
  write(buf_);
  write("</body></html>\n");
}

}  // namespace vantrel::converter
