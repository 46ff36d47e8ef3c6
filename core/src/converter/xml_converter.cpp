/*
 * XML conversion of analysed pages. receive_layout writes a <page> element and walks its items
 * with walk_into_figures: figures get open and close tags from the callbacks, and every other item
 * goes to render_leaf. It then writes the page's text-box grouping with show_group. Lines pass
 * through render_textline_elements_with_bidi, which puts their elements in display order when a
 * mapping to the reordered text can be found. Most tags are assembled in the shared member buf_
 * before a single write, so each builder overwrites it and must finish with it before another
 * starts.
 */
#include "converter/xml_converter.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "converter/item_walk.h"
#include "layout/bidi.h"
#include "utils/numeric.h"
#include "utils/text.h"

namespace vantrel::converter {

using layout::LTItem;
using layout::TextLineElement;

namespace {

void append_bbox(std::string& out, const layout::LTComponent& c) {
  utils::append_bbox2str(out, c.x0, c.y0, c.x1, c.y1);
}

// The code points of valid UTF-8 text (an ill-formed byte gives U+FFFD).
std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> cps;
  // Reserving the byte count is never too little, since each code point takes at least one byte.
  cps.reserve(s.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int64_t>(s.size());
  for (std::int64_t i = 0; i < n;) {
    UChar32 c;
    // The macro advances i past one sequence and yields U+FFFD for an ill-formed one, so the loop
    // always makes progress.
    U8_NEXT_OR_FFFD(p, i, n, c);
    cps.push_back(static_cast<char32_t>(c));
  }
  return cps;
}

// The one code point of `s`, or -1 when it is empty or holds more than one.
std::int64_t single_code_point(std::string_view s) {
  if (s.empty()) return -1;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int64_t>(s.size());
  std::int64_t i = 0;
  UChar32 c;
  U8_NEXT_OR_FFFD(p, i, n, c);
  // There is one code point only when the first sequence uses every byte. For "ab" the read stops
  // at i=1 of 2, giving -1. A lone ill-formed byte gives U+FFFD, not -1.
  return i == n ? c : -1;
}

bool is_newline_anno(const TextLineElement& e) {
  const auto* a = std::get_if<layout::LTAnno>(&e);
  return a && a->text == "\n";
}

// The order in which the elements of `main` are displayed when the visual
// text `visual` is their joined text reordered: each visual character
// takes the first unused element carrying exactly that character. Empty
// when the text cannot be mapped back that way.
std::vector<std::uint32_t> map_visual_order(std::span<const TextLineElement> main, std::string_view visual) {
  // (code point, element position) sorted: a queue per code point without
  // a map keyed by input.
  std::vector<std::pair<char32_t, std::uint32_t>> keyed;
  keyed.reserve(main.size());
  for (std::size_t i = 0; i < main.size(); ++i) {
    const std::int64_t cp = single_code_point(main[i].get_text());
    // An element whose text is not exactly one code point, such as a multi-letter ligature or an
    // empty annotation, makes the mapping impossible.
    if (cp < 0) return {};
    keyed.emplace_back(static_cast<char32_t>(cp), static_cast<std::uint32_t>(i));
  }
  std::sort(keyed.begin(), keyed.end());
  // Only the slot at each run's start is used, counting how many of that run's elements are taken.
  std::vector<std::uint32_t> taken_in_run(keyed.size(), 0);  // per run start: elements used
  std::vector<std::uint32_t> order;
  order.reserve(main.size());
  for (char32_t cp : code_points(visual)) {
    // A position of 0 makes lower_bound land on the first entry of cp's run. Example: elements
    // 'a','b','a' give keyed (a,0),(a,2),(b,1). Visual "baa" takes (b,1), then (a,0), then (a,2)
    // because the counter at the run's start is 1, so the order is 1,0,2.
    const auto run = std::lower_bound(keyed.begin(), keyed.end(), std::pair<char32_t, std::uint32_t>{cp, 0});
    if (run == keyed.end() || run->first != cp) return {};
    const auto start = static_cast<std::size_t>(run - keyed.begin());
    const std::size_t k = start + taken_in_run[start];
    // The run is used up: the visual text holds this code point more often than the elements do.
    if (k >= keyed.size() || keyed[k].first != cp) return {};
    ++taken_in_run[start];
    order.push_back(keyed[k].second);
  }
  // Fewer visual code points than elements would leave some elements unwritten.
  if (order.size() != main.size()) return {};
  return order;
}

}  // namespace

XMLConverter::XMLConverter(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                           std::optional<layout::LAParams> laparams, bool stripcontrol)
    : ConverterBase(std::move(outfp), std::move(codec), pageno, std::move(laparams), false, stripcontrol) {
  // The header is written at once, so it precedes every page.
  write_header();
}

void XMLConverter::write_header() {
  write_codec_line("<?xml version=\"1.0\" ?>\n", "<?xml version=\"1.0\" encoding=\"", "\" ?>\n");
  write("<pages>\n");
}

void XMLConverter::receive_layout(const layout::LTPage& page) {
  buf_ = "<page id=\"";
  append_int(buf_, page.pageid);
  buf_ += "\" bbox=\"";
  append_bbox(buf_, page.component_ref());
  buf_ += "\" rotate=\"";
  // The rotation is truncated to an integer.
  append_int(buf_, to_int(page.rotate));
  buf_ += "\">\n";
  write(buf_);
  render_items(page.iter());
  // <layout> is written only when page.groups() is set.
  if (const auto& groups = page.groups()) {
    write("<layout>\n");
    for (const layout::LTTextGroup& g : *groups) show_group(g);
    write("</layout>\n");
  }
  write("</page>\n");
}

void XMLConverter::render_item(const LTItem& item) { render_items({&item, 1}); }

void XMLConverter::render_items(std::span<const LTItem> items) {
  walk_into_figures(
      items,
      [this](const layout::LTFigure& figure) {
        buf_ = "<figure name=\"";
        utils::append_enc(buf_, figure.name);
        buf_ += "\" bbox=\"";
        append_bbox(buf_, figure.component_ref());
        buf_ += "\">\n";
        write(buf_);
      },
      [this](const LTItem& item) { render_leaf(item); }, [this] { write("</figure>\n"); });
}

void XMLConverter::render_leaf(const LTItem& item) {
  // Dispatch is by alternative index. The case numbers must follow the order of LTItem's
  // alternatives: char, anno, curve, line, rect, image, text line, text box. A mismatch makes
  // std::get throw bad_variant_access.
  switch (item.index()) {
    case 0:
      render_char(std::get<layout::LTChar>(item));
      break;
    case 1:
      render_anno(std::get<layout::LTAnno>(item));
      break;
    case 2: {
      const auto& c = std::get<layout::LTCurve>(item);
      buf_ = "<curve linewidth=\"";
      append_int(buf_, to_int(c.linewidth));
      buf_ += "\" bbox=\"";
      append_bbox(buf_, c.component);
      buf_ += "\" pts=\"";
      // Only plain curves carry their points; lines and rects share write_curve_like, which omits
      // them.
      buf_ += c.get_pts();
      buf_ += "\"/>\n";
      write(buf_);
      break;
    }
    case 3:
      write_curve_like("line", std::get<layout::LTLine>(item).curve);
      break;
    case 4:
      write_curve_like("rect", std::get<layout::LTRect>(item).curve);
      break;
    case 5: {
      const auto& im = std::get<layout::LTImage>(item);
      buf_ = "<image width=\"";
      append_int(buf_, to_int(im.width()));
      buf_ += "\" height=\"";
      append_int(buf_, to_int(im.height()));
      buf_ += "\" />\n";
      write(buf_);
      break;
    }
    case 6: {
      const auto& line = std::get<layout::TextLineType>(item);
      // The cast to the base variant lets std::visit pick the concrete line type, so render_line
      // is instantiated per alternative.
      std::visit([this](const auto& l) { render_line(l); }, static_cast<const layout::TextLineType::variant&>(line));
      break;
    }
    case 7: {
      const auto& box = std::get<layout::TextBoxType>(item);
      // The vertical flag is read from the wrapper before visiting, because the concrete box is
      // not asked for it.
      std::visit([this, &box](const auto& b) { render_box(b, box.is_vertical()); },
                 static_cast<const layout::TextBoxType::variant&>(box));
      break;
    }
    // An empty figure owner lands here too, since walk_into_figures does not enter it, and writes
    // nothing.
    default:  // a page inside a page writes nothing
      break;
  }
}

void XMLConverter::write_curve_like(std::string_view tag, const layout::LTCurve& c) {
  buf_ = "<";
  buf_ += tag;
  buf_ += " linewidth=\"";
  append_int(buf_, to_int(c.linewidth));
  buf_ += "\" bbox=\"";
  append_bbox(buf_, c.component);
  buf_ += "\" />\n";
  write(buf_);
}

void XMLConverter::render_char(const layout::LTChar& c) {
  buf_ = "<text font=\"";
  utils::append_enc(buf_, c.fontname.get());
  buf_ += "\" bbox=\"";
  append_bbox(buf_, c.component);
  buf_ += "\" size=\"";
  utils::append_fixed3(buf_, c.size);
  buf_ += "\">";
  write(buf_);
  // Presentation forms are normalized before write_text applies its stripping and escaping.
  write_text(layout::normalize_presentation_forms_for_output(c.text.get()));
  write("</text>\n");
}

void XMLConverter::render_anno(const layout::LTAnno& a) {
  // Annotations have no font, bbox or size, so their <text> carries no attributes.
  write("<text>");
  write_text(layout::normalize_presentation_forms_for_output(a.text.get()));
  write("</text>\n");
}

void XMLConverter::render_textline_element(const TextLineElement& e) {
  if (const auto* c = std::get_if<layout::Shared<layout::LTChar>>(&e)) {
    render_char(**c);
  } else {
    // Anything that is not a shared character must be an annotation, or std::get throws.
    render_anno(std::get<layout::LTAnno>(e));
  }
}

template <class Line>
void XMLConverter::render_line(const Line& line) {
  buf_ = "<textline bbox=\"";
  append_bbox(buf_, line.component);
  buf_ += "\">\n";
  write(buf_);
  render_textline_elements_with_bidi(line.elements);
  write("</textline>\n");
}

template <class Box>
void XMLConverter::render_box(const Box& box, bool vertical) {
  buf_ = "<textbox id=\"";
  append_int(buf_, box.index);
  buf_ += "\" bbox=\"";
  append_bbox(buf_, box.component);
  buf_ += vertical ? "\" wmode=\"vertical\">\n" : "\">\n";
  write(buf_);
  // Each of the box's lines goes through render_line, so every line is reordered on its own.
  for (const auto& line : box.lines) render_line(line);
  write("</textbox>\n");
}

void XMLConverter::render_textline_elements_with_bidi(std::span<const TextLineElement> elements) {
  if (elements.empty()) return;
  std::size_t n = elements.size();
  while (n > 0 && is_newline_anno(elements[n - 1])) --n;
  const auto main = elements.first(n);
  const auto trailing = elements.subspan(n);

  std::string logical;
  for (const TextLineElement& e : main) logical += e.get_text();
  const std::string visual = layout::reorder_text_per_line(logical);
  // Text that needs no reordering keeps its stored order.
  if (visual == logical) {
    for (const TextLineElement& e : main) render_textline_element(e);
  } else if (const std::vector<std::uint32_t> order = map_visual_order(main, visual); !order.empty()) {
    for (std::uint32_t i : order) render_textline_element(main[i]);
  } else {
    // This is the fallback when elements cannot be matched one code point each. If the visual text
    // is the logical text reversed, the elements are written in reverse. Example: "a","fi" has
    // logical "afi" and visual "ifa", so "fi" is written before "a".
    std::vector<char32_t> lcp = code_points(logical);
    std::vector<char32_t> vcp = code_points(visual);
    std::reverse(lcp.begin(), lcp.end());
    if (!logical.empty() && lcp == vcp) {
      for (std::size_t i = main.size(); i-- > 0;) render_textline_element(main[i]);
    } else {
      // Otherwise the stored order is kept.
      for (const TextLineElement& e : main) render_textline_element(e);
    }
  }
  for (const TextLineElement& e : trailing) render_textline_element(e);
}

void XMLConverter::write_text(std::string_view text) {
  std::string kept;
  // buf_ is cleared rather than reassigned because append_enc appends to it.
  buf_.clear();
  utils::append_enc(buf_, body_text(text, kept));
  write(buf_);
}

void XMLConverter::show_group(const layout::LTTextGroup& group) {
  struct Frame {
    const layout::LTTextGroup* group;
    std::size_t next;
  };
  auto open = [this](const layout::LTTextGroup& g) {
    buf_ = "<textgroup bbox=\"";
    append_bbox(buf_, g.component);
    buf_ += "\">\n";
    write(buf_);
  };
  // Each group's open tag is written when it is pushed, and its close tag when its frame is
  // exhausted, so the tags always pair.
  open(group);
  // Groups nest as deep as the grouping went: a stack, not recursion.
  std::vector<Frame> stack{{&group, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.group->elements.size()) {
      write("</textgroup>\n");
      stack.pop_back();
      continue;
    }
    const layout::TextGroupElement& e = f.group->elements[f.next++];
    if (const auto* box = std::get_if<layout::TextBoxType>(&e)) {
      buf_ = "<textbox id=\"";
      // Boxes inside groups become empty references carrying the same index that render_box writes
      // as the box id.
      append_int(buf_, box->box_index());
      buf_ += "\" bbox=\"";
      append_bbox(buf_, box->component_ref());
      buf_ += "\" />\n";
      write(buf_);
    } else if (const auto& g = std::get<layout::Owned<layout::LTTextGroup>>(e)) {
      open(*g);
      stack.push_back({g.get(), 0});
    }
  }
}

}  // namespace vantrel::converter
