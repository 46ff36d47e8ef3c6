// HTML of analysed pages: pages stacked top to bottom with absolutely
// positioned elements, a margin between them. Text boxes become positioned
// blocks of their text (or, in the "exact" layout mode, only outlines with
// characters placed one by one); pages, curves and, with the debug colours,
// lines, boxes and groups get coloured outlines; images become <img>
// elements. The head is written at construction, the page index and the
// closing tags at close. Positions are whole pixels, truncated.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "converter/converter_base.h"
#include "layout/types.h"

namespace vantrel::converter {

// Item kind ("page", "curve", "textline", "textbox", "textgroup", "char")
// to colour name.
using ColorMap = std::map<std::string, std::string, std::less<>>;

class HTMLConverter : public ConverterBase {
 public:
  // Writes the head (naming `codec` unless it is empty).
  HTMLConverter(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                std::optional<layout::LAParams> laparams);
  // With a debug level above 0 the debug colour maps are installed.
  static HTMLConverter with_debug(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                                  std::optional<layout::LAParams> laparams, std::int32_t debug);
  static HTMLConverter with_options(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                                    std::optional<layout::LAParams> laparams, double scale, double fontscale);

  static ColorMap default_rect_colors();
  static ColorMap default_text_colors();
  static ColorMap debug_rect_colors();
  static ColorMap debug_text_colors();

  void set_scale(double v) noexcept { scale_ = v; }
  void set_fontscale(double v) noexcept { fontscale_ = v; }
  void set_layoutmode(std::string v) { layoutmode_ = std::move(v); }
  using ConverterBase::set_showpageno;
  // Only the gap after later pages: the first page's offset stays 50.
  void set_pagemargin(std::int32_t v) noexcept { pagemargin_ = v; }
  void set_rect_colors(ColorMap m) { rect_colors_ = std::move(m); }
  void set_text_colors(ColorMap m) { text_colors_ = std::move(m); }

  void receive_layout(const layout::LTPage& page);
  // One item; figures are walked into with a work list.
  void render_item(const layout::LTItem& item);
  // Outlines a group and every group nested in it.
  void show_group(const layout::LTTextGroup& group);
  // The page links and the closing tags.
  void write_footer();
  void close() { write_footer(); }

  // Drawing primitives. x and y are PDF coordinates, w and h PDF lengths.
  template <class Item>
  void place_border(std::string_view kind, const Item& item) {
    place_rect(kind, item.x0(), item.y1(), item.width(), item.height());
  }
  void place_rect(std::string_view kind, double x, double y, double w, double h);
  void place_text(std::string_view kind, std::string_view text, double x, double y, double size);
  void put_text(std::string_view text, std::string_view fontname, double size);
  void begin_div(std::string_view word, double x, double y, double w, double h, std::string_view writing_mode);
  void end_div() { write("</div>"); }
  void place_image(const layout::LTImage& image);
  // Escaped; no control characters are removed.
  void write_text(std::string_view text);

  double scale() const noexcept { return scale_; }
  double fontscale() const noexcept { return fontscale_; }
  const std::string& layoutmode() const noexcept { return layoutmode_; }
  using ConverterBase::showpageno;
  std::int32_t pagemargin() const noexcept { return pagemargin_; }
  const ColorMap& rect_colors() const noexcept { return rect_colors_; }
  const ColorMap& text_colors() const noexcept { return text_colors_; }
  double yoffset() const noexcept { return yoffset_; }

 private:
  void write_header();
  void render_items(std::span<const layout::LTItem> items);
  void render_leaf(const layout::LTItem& item);
  template <class Box>
  void render_box(const Box& box, std::string_view writing_mode);
  bool exact() const noexcept { return layoutmode_ == "exact"; }
  std::int32_t px_x(double x) const noexcept { return to_int(x * scale_); }
  std::int32_t px_y(double y) const noexcept { return to_int((yoffset_ - y) * scale_); }
  std::int32_t px_len(double w) const noexcept { return to_int(w * scale_); }
  std::int32_t px_font(double s) const noexcept { return to_int(s * scale_ * fontscale_); }
  // "left:Xpx; top:Ypx; width:Wpx; height:Hpx;" of a box at (x, y) of w by h.
  void append_position(std::string& out, double x, double y, double w, double h) const;

  double scale_ = 1.0;
  double fontscale_ = 1.0;
  std::string layoutmode_ = "normal";
  std::int32_t pagemargin_ = 50;
  ColorMap rect_colors_;
  ColorMap text_colors_;
  double yoffset_ = 50.0;
};

}  // namespace vantrel::converter
