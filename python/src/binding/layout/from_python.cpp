/*
 * Turns the Python-side layout wrappers back into core layout objects, for a converter given a
 * page that has no kept core page. py_ltpage_to_core copies the kept core page when there is one.
 * Otherwise it builds a page and adds each stored item, converted by py_ltitem_to_core, which
 * dispatches on the item's variant alternative. Shapes pass through their Python form so that
 * dashing and marked content are carried over. Text lines rebuild their elements, boxes rebuild
 * each line, and figures recurse into their children. tag_from_py makes a PSLiteral from a literal
 * name or a plain string.
 */
#include "binding/layout/from_python.h"

#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "binding/convert/names.h"
#include "binding/py/convert.h"

namespace vantrel::py {

namespace {

// This overload set inherits every lambda's call operator, so std::visit picks one per
// alternative; the deduction guide lets it be built without template arguments.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

std::optional<layout::OriginalPath> path_to_core(const std::optional<PyOriginalPath>& path) {
  // A missing path stays absent instead of becoming an empty path.
  if (!path) return std::nullopt;
  layout::OriginalPath out;
  out.reserve(path->size());
  for (const auto& [cmd, pts] : *path) {
    // Core commands are single ASCII characters; any other code point has
    // no command byte and stays recognisably foreign instead of being cut
    // down to one that looks valid.
    char c = cmd < 0x80 ? static_cast<char>(cmd) : '?';
    out.emplace_back(c, std::vector<layout::Point>(pts.begin(), pts.end()));
  }
  return out;
}

template <class Core>
LBox box_of(const Core& c) {
  // The order is x0, y0, x1, y1 of the core object's component.
  return {c.component.x0, c.component.y0, c.component.x1, c.component.y1};
}

// Either an original path or a dashing style selects the new_with_dashing constructors; with
// neither, the plain constructor is used.
bool has_dashing(const PyShapeCommon& s) { return s.original_path.has_value() || s.dashing_style.has_value(); }

layout::LTRect rect_to_core(const PyLTRect& r) {
  // Rects and lines pass false where curves pass their own evenodd.
  layout::LTRect out = has_dashing(r)
                           ? layout::LTRect::new_with_dashing(r.linewidth, r.bbox, r.stroke, r.fill, false,
                                                              r.stroking_color, r.non_stroking_color,
                                                              path_to_core(r.original_path), r.dashing_style)
                           : layout::LTRect(r.linewidth, r.bbox, r.stroke, r.fill, false, r.stroking_color,
                                            r.non_stroking_color);
  // Marked content is set after construction in both branches, so mcid and tag are carried over
  // either way.
  out.set_marked_content(r.mcid, r.tag);
  return out;
}

layout::LTLine line_to_core(const PyLTLine& l) {
  layout::LTLine out = has_dashing(l)
                           ? layout::LTLine::new_with_dashing(l.linewidth, l.p0, l.p1, l.stroke, l.fill, false,
                                                              l.stroking_color, l.non_stroking_color,
                                                              path_to_core(l.original_path), l.dashing_style)
                           : layout::LTLine(l.linewidth, l.p0, l.p1, l.stroke, l.fill, false, l.stroking_color,
                                            l.non_stroking_color);
  out.set_marked_content(l.mcid, l.tag);
  return out;
}

layout::LTCurve curve_to_core(const PyLTCurve& c) {
  std::vector<layout::Point> pts(c.pts.begin(), c.pts.end());
  layout::LTCurve out = has_dashing(c)
                            ? layout::LTCurve::new_with_dashing(c.linewidth, std::move(pts), c.stroke, c.fill,
                                                                c.evenodd, c.stroking_color, c.non_stroking_color,
                                                                path_to_core(c.original_path), c.dashing_style)
                            : layout::LTCurve(c.linewidth, std::move(pts), c.stroke, c.fill, c.evenodd,
                                              c.stroking_color, c.non_stroking_color);
  out.set_marked_content(c.mcid, c.tag);
  return out;
}

template <class Line, class PyLine>
Line textline_to_core(const PyLine& line) {
  Line out(0.1);
  // A wrapper with no core gives a line with no elements that still takes the wrapper's bbox.
  if (line.core)
    for (const layout::TextLineElement& e : line.core->elements) {
      // Shared characters are rebuilt as elements from what c->get() gives; every other element is
      // added as it is.
      if (const auto* c = std::get_if<layout::Shared<layout::LTChar>>(&e)) {
        out.add_element(layout::TextLineElement(c->get()));
      } else {
        out.add_element(e);
      }
    }
  // The box comes from the wrapper and is set only after all the elements are in.
  out.set_bbox(line.bbox);
  return out;
}

template <class Box, class PyLine, class PyBox, class Convert>
Box textbox_to_core(const PyBox& box, Convert&& convert) {
  Box out;
  if (box.core)
    for (const auto& line : box.core->lines) {
      using Line = std::remove_cvref_t<decltype(line)>;
      // Each core line is wrapped as a Python line whose CoreRef points at that line through
      // box.core. It is then converted by the line converter passed in.
      out.add(convert(PyLine{box_of(line), CoreRef<Line>(box.core, &line)}));
    }
  return out;
}

}  // namespace

layout::LTChar py_ltchar_to_core(const PyLTChar& c) { return c.c(); }

// Only characters and annotations can become line elements; any other item gives nullopt.
std::optional<layout::TextLineElement> py_textline_element_from_item(const PyLTItem& item) {
  if (const auto* c = std::get_if<PyLTChar>(&item)) return layout::TextLineElement(py_ltchar_to_core(*c));
  if (const auto* a = std::get_if<CoreRef<layout::LTAnno>>(&item)) return layout::TextLineElement(**a);
  return std::nullopt;
}

layout::LTTextLineHorizontal py_textline_h_to_core(const PyLTTextLineHorizontal& line) {
  return textline_to_core<layout::LTTextLineHorizontal>(line);
}

layout::LTTextLineVertical py_textline_v_to_core(const PyLTTextLineVertical& line) {
  return textline_to_core<layout::LTTextLineVertical>(line);
}

// An annotation is rebuilt from its text alone. Shapes go core to Python via from_core and back,
// taking the same path as any other Python shape.
layout::LTItem py_ltitem_to_core(const PyLTItem& item) {
  return std::visit(
      Overload{
          [](const PyLTChar& c) -> layout::LTItem { return py_ltchar_to_core(c); },
          [](const CoreRef<layout::LTAnno>& a) -> layout::LTItem { return layout::LTAnno(a->text); },
          [](const CoreRef<layout::LTRect>& r) -> layout::LTItem { return rect_to_core(PyLTRect::from_core(*r)); },
          [](const CoreRef<layout::LTLine>& l) -> layout::LTItem { return line_to_core(PyLTLine::from_core(*l)); },
          [](const CoreRef<layout::LTCurve>& c) -> layout::LTItem {
            return curve_to_core(PyLTCurve::from_core(*c));
          },
          [](const CoreRef<layout::LTTextLineHorizontal>& l) -> layout::LTItem {
            return layout::TextLineType(py_textline_h_to_core(PyLTTextLineHorizontal{box_of(*l), l}));
          },
          [](const CoreRef<layout::LTTextLineVertical>& l) -> layout::LTItem {
            return layout::TextLineType(py_textline_v_to_core(PyLTTextLineVertical{box_of(*l), l}));
          },
          [](const CoreRef<layout::LTTextBoxHorizontal>& b) -> layout::LTItem {
            return layout::TextBoxType(textbox_to_core<layout::LTTextBoxHorizontal, PyLTTextLineHorizontal>(
                PyLTTextBoxHorizontal{box_of(*b), b}, py_textline_h_to_core));
          },
          [](const CoreRef<layout::LTTextBoxVertical>& b) -> layout::LTItem {
            return layout::TextBoxType(textbox_to_core<layout::LTTextBoxVertical, PyLTTextLineVertical>(
                PyLTTextBoxVertical{box_of(*b), b}, py_textline_v_to_core));
          },
          [](const Boxed<PyLTImage>& boxed) -> layout::LTItem {
            const PyLTImage& i = *boxed;
            return layout::LTImage(i.name, i.bbox, i.srcsize, i.imagemask, i.bits, i.colorspace);
          },
          [](const Boxed<PyLTFigure>& boxed) -> layout::LTItem {
            const PyLTFigure& f = *boxed;
            const LBox& b = f.bbox;
            // The figure is built from x, y, width and height. For example, bbox (10, 20, 110, 70)
            // gives (10, 20, 100, 50).
            layout::LTFigure out(f.name, {b[0], b[1], b[2] - b[0], b[3] - b[1]}, f.matrix);
            // The stored box is already in page space (the matrix was applied
            // when the figure was made); mapping it again would move the
            // figure, so it is kept as stored.
            out.container.component = layout::LTComponent(b);
            // Nesting is that of a page the core analysed, whose form depth is capped.
            if (f.items)
              for (const PyLTItem& child : *f.items) out.add(py_ltitem_to_core(child));
            return out;
          },
          [](const std::shared_ptr<const PyLTPage>& p) -> layout::LTItem {
            // A null page pointer gives an empty page: id 0, zero box and rotation 0.
            if (!p) return layout::LTPage(0, {0, 0, 0, 0}, 0);
            return py_ltpage_to_core(*p);
          },
      },
      static_cast<const PyLTItem::variant&>(item));
}

layout::LTPage py_ltpage_to_core(const PyLTPage& page) {
  // A kept core page is copied whole, and the stored items are not consulted.
  if (page.core) return *page.core;
  layout::LTPage out(page.pageid, page.bbox, page.rotate);
  // A page with no stored item list comes back with no items.
  if (PyLTItemList items = page.stored_items())
    for (const PyLTItem& item : *items) out.add(py_ltitem_to_core(item));
  return out;
}

parser::PSLiteral tag_from_py(PyObject* obj) {
  // A literal keeps its name; any other object must convert to a string, or the conversion raises.
  if (std::optional<std::string> name = psliteral_name(obj)) return parser::PSLiteral(std::move(*name));
  return parser::PSLiteral(From<std::string>::convert(obj));
}

}  // namespace vantrel::py
