/*
 * Writes hOCR by walking each page's items: text boxes and lines open nested div and span
 * elements, while characters gather into a pending word held in the working_* fields. process_char
 * grows that word, and write_word flushes it as an ocrx_word span; annotations and white-space
 * characters flush it before their own text. within_chars_ marks a pending word, so close must run
 * after the last page to flush it ahead of the footer. Every element is built in the shared buf_
 * and written before the next one begins.
 */
#include "converter/hocr_converter.h"

#include <cmath>
#include <utility>
#include <vector>

#include "converter/item_walk.h"
#include "layout/bidi.h"
#include "layout/white_space.h"
#include "utils/numeric.h"
#include "utils/text.h"

namespace vantrel::converter {

using layout::LTItem;

namespace {

// Characters whose baselines or sizes differ by no more than this belong
// to one word.
constexpr double kWordTolerance = 0.001;

// Where the commented-out viewer script of the footer would come from.
constexpr std::string_view kViewerScript = "https://unpkg.com/hocrjs";

}  // namespace

// showpageno is passed as false because hOCR takes only the strip-control flag; the head is
// written here, so it precedes every page.
HOCRConverter::HOCRConverter(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                             std::optional<layout::LAParams> laparams, bool stripcontrol)
    : ConverterBase(std::move(outfp), std::move(codec), pageno, std::move(laparams), false, stripcontrol) {
  write_header();
}

void HOCRConverter::write_header() {
  write_codec_line("<html xmlns='http://www.w3.org/1999/xhtml' xml:lang='en' lang='en'>\n",
                   "<html xmlns='http://www.w3.org/1999/xhtml' xml:lang='en' lang='en' charset='", "'>\n");
  write("<head>\n");
  write("<title></title>\n");
  write("<meta http-equiv='Content-Type' content='text/html;charset=utf-8' />\n");
  write("<meta name='ocr-system' content='vantrel' />\n");
  write("  <meta name='ocr-capabilities' content='ocr_page ocr_block ocr_line ocrx_word'/>\n");
  write("</head>\n");
  write("<body>\n");
}

void HOCRConverter::write_footer() {
  write("<!-- comment in the following line to debug -->\n");
  buf_ = "<!--script src='";
  buf_ += kViewerScript;
  buf_ += "'></script--></body></html>\n";
  write(buf_);
}

void HOCRConverter::close() {
  // A word left open when the last page ended is written here, before the footer.
  if (within_chars_) write_word();
  write_footer();
}

void HOCRConverter::append_bbox_repr(std::string& out, const utils::Rect& b) const {
  // y is flipped against the page's top edge: with a top of 792 and a box from y 100 to 700, the
  // title reads top 92 and bottom 692.
  const double top = page_bbox_[3];
  out += "bbox ";
  append_int(out, to_int(b[0]));
  out += ' ';
  append_int(out, to_int(top - b[3]));
  out += ' ';
  append_int(out, to_int(b[2]));
  out += ' ';
  append_int(out, to_int(top - b[1]));
}

void HOCRConverter::receive_layout(const layout::LTPage& page) {
  // Stored first because every nested bbox on this page measures from this top edge.
  page_bbox_ = page.bbox();
  buf_ = "<div class='ocr_page' id='";
  append_int(buf_, page.pageid);
  buf_ += "' title='";
  append_bbox_repr(buf_, page_bbox_);
  buf_ += "'>\n";
  write(buf_);
  render_items(page.iter());
  write("</div>\n");
  advance_pageno();
}

void HOCRConverter::render_item(const LTItem& item) { render_items({&item, 1}); }

void HOCRConverter::render_items(std::span<const LTItem> items) {
  walk_items(items, child_items, [this](const LTItem& item) { render_leaf(item); }, [] {});
}

void HOCRConverter::render_leaf(const LTItem& item) {
  if (const auto* c = std::get_if<layout::LTChar>(&item)) {
    process_char(*c);
  } else if (const auto* a = std::get_if<layout::LTAnno>(&item)) {
    render_anno(*a);
  } else if (const auto* line = std::get_if<layout::TextLineType>(&item)) {
    // The cast exposes the underlying variant to std::visit, so each line alternative gets its own
    // render_line instantiation.
    std::visit([this](const auto& l) { render_line(l); }, static_cast<const layout::TextLineType::variant&>(*line));
  } else if (const auto* box = std::get_if<layout::TextBoxType>(&item)) {
    // A block wraps all of its lines; its id is the box's index.
    buf_ = "<div class='ocr_block' id='";
    append_int(buf_, box->box_index());
    buf_ += "' title='";
    append_bbox_repr(buf_, box->bbox());
    buf_ += "'>\n";
    write(buf_);
    std::visit(
        [this](const auto& b) {
          for (const auto& l : b.lines) render_line(l);
        },
        static_cast<const layout::TextBoxType::variant&>(*box));
    write("</div>\n");
  }
  // Curves, lines, rectangles and images write nothing.
}

template <class Line>
void HOCRConverter::render_line(const Line& line) {
  buf_ = "<span class='ocr_line' title='";
  append_bbox_repr(buf_, line.bbox());
  buf_ += "'>";
  write(buf_);
  for (const layout::TextLineElement& e : line.elements) render_textline_element(e);
  write("</span>\n");
}

void HOCRConverter::render_anno(const layout::LTAnno& a) {
  if (within_chars_) write_word();
  write_text(a.text.get());
}

void HOCRConverter::render_textline_element(const layout::TextLineElement& e) {
  if (const auto* c = std::get_if<layout::Shared<layout::LTChar>>(&e)) {
    process_char(**c);
  } else {
    render_anno(std::get<layout::LTAnno>(e));
  }
}

void HOCRConverter::process_char(const layout::LTChar& c) {
  // The word's box starts as this character's box, so working_bbox_[1] is the baseline later
  // characters are compared with.
  auto start_word = [this, &c] {
    within_chars_ = true;
    working_text_ = c.text;
    working_bbox_ = c.bbox();
    working_font_ = c.fontname.get();
    working_size_ = c.size;
  };
  // With no word open, even a white-space character starts one; write_word trims it later.
  if (!within_chars_) {
    start_word();
    return;
  }
  // A white-space character ends the word and is written as plain text between spans.
  if (layout::trim_white_space(c.text.get()).empty()) {
    write_word();
    write_text(c.text.get());
    return;
  }
  // Same font name, with baseline and size each within 0.001: y0 100.0 and 100.0005 join, 100.0
  // and 100.01 do not. Only the right edge grows; the vertical extent stays that of the first
  // character.
  if (c.fontname == working_font_ && std::fabs(working_bbox_[1] - c.y0()) <= kWordTolerance &&
      std::fabs(working_size_ - c.size) <= kWordTolerance) {
    working_text_ += c.text;
    working_bbox_[2] = c.x1();
    return;
  }
  // Any other change of font, size or baseline ends the word, and this character starts the next
  // one.
  write_word();
  start_word();
}

void HOCRConverter::write_word() {
  if (!working_text_.empty()) {
    // Outer white space is trimmed before the text is reordered for output.
    const std::string word = layout::reorder_text_for_output(layout::trim_white_space(working_text_));
    buf_ = "<span style='font:\"";
    utils::append_enc(buf_, working_font_);
    buf_ += "\"; font-size:";
    utils::append_shortest(buf_, working_size_);
    buf_ += "; ";
    // Style is read from the font name, as case-sensitive substrings.
    if (working_font_.find("Italic") != std::string::npos) buf_ += "font-style: italic; ";
    if (working_font_.find("Bold") != std::string::npos) buf_ += "font-weight: bold; ";
    buf_ += "' class='ocrx_word' title='";
    append_bbox_repr(buf_, working_bbox_);
    buf_ += "; x_font ";
    utils::append_enc(buf_, working_font_);
    buf_ += "; x_fsize ";
    utils::append_shortest(buf_, working_size_);
    buf_ += "'>";
    utils::append_enc(buf_, word);
    buf_ += "</span>";
    write(buf_);
  }
  // Cleared even when no text was pending, so an empty word writes nothing and still ends.
  within_chars_ = false;
}

void HOCRConverter::write_text(std::string_view text) {
  // `kept` lives in this frame, so the view body_text returns stays valid through the write.
  std::string kept;
  write(body_text(text, kept));
}

}  // namespace vantrel::converter
