/*
 * Turns core layout results into binding values and Python field objects. The lv helpers build
 * tuples and lists of floats, ints and strings, and give None for absent optional values.
 * ltitem_to_py dispatches on the core item variant. Characters, virtual characters, curves, lines,
 * rects, text lines and text boxes become views sharing an owner that keeps the core item alive,
 * while images, figures and nested pages get values of their own. Pages are wrapped without
 * touching their items: ltpage_value keeps the shared core page, ltpage_to_py places it in a new
 * Python object, and core_page_of gets it back.
 */
#include "binding/layout/to_python.h"

#include <utility>

#include "binding/layout/values.h"
#include "binding/py/binding.h"

namespace vantrel::py {

// ---------------------------------------------------------------------------
// Field values

namespace lv {

Ref box_tuple(const LBox& b) {
  // The four floats follow LBox order, which box_of fills as x0, y0, x1, y1.
  return own(Py_BuildValue("(dddd)", b[0], b[1], b[2], b[3]));
}
Ref point_tuple(const LPoint& p) { return own(Py_BuildValue("(dd)", p[0], p[1])); }
Ref matrix_tuple(const LMatrix& m) {
  return own(Py_BuildValue("(dddddd)", m[0], m[1], m[2], m[3], m[4], m[5]));
}
Ref float_list(const std::vector<double>& v) {
  // PyList_New leaves its slots empty; the loop fills every one, and PyList_SET_ITEM takes over
  // the reference each release() hands it.
  Ref list = own(PyList_New(static_cast<Py_ssize_t>(v.size())));
  for (std::size_t i = 0; i < v.size(); ++i)
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), new_float(v[i]).release());
  return list;
}
// A present color becomes a list of its float components; an absent one becomes None.
Ref opt_color(const std::optional<LColor>& c) { return c ? float_list(*c) : none(); }
Ref opt_color(const layout::SharedValue<LColor>& c) { return c ? float_list(*c) : none(); }
Ref opt_int(const std::optional<std::int32_t>& v) { return v ? new_int(*v) : none(); }
Ref opt_str(const std::optional<std::string>& s) { return s ? new_str(*s) : none(); }
Ref opt_str(const layout::SharedValue<std::string>& s) { return s ? new_str(*s) : none(); }
Ref points_list(const std::vector<LPoint>& pts) {
  Ref list = own(PyList_New(static_cast<Py_ssize_t>(pts.size())));
  for (std::size_t i = 0; i < pts.size(); ++i)
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), point_tuple(pts[i]).release());
  return list;
}
Ref srcsize_tuple(const layout::SrcSize& s) {
  Ref w = opt_int(s.first);
  Ref h = opt_int(s.second);
  // PyTuple_Pack adds its own references, so w and h still drop theirs here; each side is an int
  // or None.
  return own(PyTuple_Pack(2, w.get(), h.get()));
}
Ref str_list(const std::vector<std::string>& v) {
  Ref list = own(PyList_New(static_cast<Py_ssize_t>(v.size())));
  for (std::size_t i = 0; i < v.size(); ++i)
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), new_str(v[i]).release());
  return list;
}

}  // namespace lv

namespace {

// ---------------------------------------------------------------------------
// Core items to binding values

LBox box_of(const layout::LTComponent& c) { return {c.x0, c.y0, c.x1, c.y1}; }

using Owner = std::shared_ptr<const void>;

// Any alternative that is not horizontal is read as vertical through std::get, and the returned
// view points into `t` under `owner`.
PyLTItem text_line_of(const layout::TextLineType& t, const Owner& owner) {
  if (const auto* h = std::get_if<layout::LTTextLineHorizontal>(&t))
    return CoreRef<layout::LTTextLineHorizontal>(owner, h);
  return CoreRef<layout::LTTextLineVertical>(owner, &std::get<layout::LTTextLineVertical>(t));
}

// Each item is converted in order with the same owner, so every pointer kept in the list stays
// valid while that owner lives; figures recurse back through ltitem_to_py.
PyLTItemList items_of(const std::vector<layout::LTItem>& items, const Owner& owner) {
  auto list = std::make_shared<std::vector<PyLTItem>>();
  list->reserve(items.size());
  for (const layout::LTItem& item : items) list->push_back(ltitem_to_py(item, owner));
  return list;
}

}  // namespace

namespace {
// Fills the fields shared by curves, lines and rects; shared core values are turned into
// optionals, and original_path stays unset when the core curve has none.
void copy_common(PyShapeCommon& out, const layout::LTCurve& c) {
  out.bbox = box_of(c.component);
  out.linewidth = c.linewidth;
  out.stroke = c.stroke;
  out.fill = c.fill;
  out.stroking_color = c.stroking_color.to_optional();
  out.non_stroking_color = c.non_stroking_color.to_optional();
  if (c.original_path) {
    PyOriginalPath path;
    path.reserve(c.original_path->size());
    for (const auto& [cmd, pts] : *c.original_path)
      path.emplace_back(static_cast<unsigned char>(cmd), std::vector<LPoint>(pts.begin(), pts.end()));
    out.original_path = std::move(path);
  }
  out.dashing_style = c.dashing_style.to_optional();
  out.mcid = c.mcid;
  out.tag = c.tag.to_optional();
}
}  // namespace

PyLTCurve PyLTCurve::from_core(const layout::LTCurve& c) {
  PyLTCurve out;
  copy_common(out, c);
  out.pts.assign(c.pts.begin(), c.pts.end());
  out.evenodd = c.evenodd;
  return out;
}

PyLTRect PyLTRect::from_core(const layout::LTRect& r) {
  PyLTRect out;
  copy_common(out, r.curve);
  return out;
}

PyLTLine PyLTLine::from_core(const layout::LTLine& l) {
  PyLTLine out;
  copy_common(out, l.curve);
  // A core line always has its two ends; be safe with a damaged one.
  if (l.curve.pts.size() >= 1) out.p0 = l.curve.pts[0];
  // With a single point, for example (3, 4), both ends become (3, 4); with no points, both keep
  // their defaults.
  out.p1 = l.curve.pts.size() >= 2 ? l.curve.pts[1] : out.p0;
  return out;
}

template <class Line>
PyLTItemList text_line_children(const CoreRef<Line>& line) {
  auto list = std::make_shared<std::vector<PyLTItem>>();
  if (!line) return list;
  const Owner owner = line;
  list->reserve(line->elements.size());
  for (const layout::TextLineElement& e : line->elements) {
    // Characters are held through a Shared pointer, hence the double dereference; any other
    // element is read as an LTAnno.
    if (const auto* c = std::get_if<layout::Shared<layout::LTChar>>(&e)) {
      list->emplace_back(PyLTChar::from_core(owner, **c));
    } else {
      list->emplace_back(CoreRef<layout::LTAnno>(owner, &std::get<layout::LTAnno>(e)));
    }
  }
  return list;
}
// The template body exists only in this file, so the two line kinds are instantiated here for
// callers elsewhere.
template PyLTItemList text_line_children(const CoreRef<layout::LTTextLineHorizontal>&);
template PyLTItemList text_line_children(const CoreRef<layout::LTTextLineVertical>&);

template <class Box>
PyLTItemList text_box_children(const CoreRef<Box>& box) {
  auto list = std::make_shared<std::vector<PyLTItem>>();
  if (!box) return list;
  const Owner owner = box;
  list->reserve(box->lines.size());
  // Each line gets a view of its own exact type, with const and reference stripped from decltype,
  // pointing into the box's line vector.
  for (const auto& line : box->lines) list->emplace_back(CoreRef<std::remove_cvref_t<decltype(line)>>(owner, &line));
  return list;
}
template PyLTItemList text_box_children(const CoreRef<layout::LTTextBoxHorizontal>&);
template PyLTItemList text_box_children(const CoreRef<layout::LTTextBoxVertical>&);

PyLTItem ltitem_to_py(const layout::LTItem& item, const std::shared_ptr<const void>& owner) {
  // Figures nest only as deep as the interpreter lets forms nest (a fixed
  // cap), so the recursion through their children is bounded.
  return std::visit(
      [&owner](const auto& v) -> PyLTItem {
        using V = std::remove_cvref_t<decltype(v)>;
        // Each branch is picked at compile time from the visited alternative's type; the final
        // static_assert makes any unhandled alternative a build error.
        if constexpr (std::is_same_v<V, layout::LTChar>) {
          return PyLTChar::from_core(owner, v);
        } else if constexpr (std::is_same_v<V, layout::LTAnno>) {
          return CoreRef<layout::LTAnno>(owner, &v);
        } else if constexpr (std::is_same_v<V, layout::LTCurve>) {
          return CoreRef<layout::LTCurve>(owner, &v);
        } else if constexpr (std::is_same_v<V, layout::LTLine>) {
          return CoreRef<layout::LTLine>(owner, &v);
        } else if constexpr (std::is_same_v<V, layout::LTRect>) {
          return CoreRef<layout::LTRect>(owner, &v);
        } else if constexpr (std::is_same_v<V, layout::LTImage>) {
          // Images are copied field by field and need no owner.
          return std::make_shared<const PyLTImage>(
              PyLTImage{box_of(v.component), v.name, v.srcsize, v.imagemask, v.bits, v.colorspace});
        } else if constexpr (std::is_same_v<V, layout::TextLineType>) {
          return text_line_of(v, owner);
        } else if constexpr (std::is_same_v<V, layout::TextBoxType>) {
          if (const auto* h = std::get_if<layout::LTTextBoxHorizontal>(&v))
            return CoreRef<layout::LTTextBoxHorizontal>(owner, h);
          return CoreRef<layout::LTTextBoxVertical>(owner, &std::get<layout::LTTextBoxVertical>(v));
        } else if constexpr (std::is_same_v<V, layout::Owned<layout::LTFigure>>) {
          // A figure's children are converted at once, under the same owner, rather than on
          // iteration.
          const layout::LTFigure& f = *v;
          return std::make_shared<const PyLTFigure>(
              PyLTFigure{box_of(f.container.component), f.name, f.matrix, items_of(f.container.items, owner)});
        } else {
          static_assert(std::is_same_v<V, layout::Owned<layout::LTPage>>);
          // A nested page is itself lazy: a deep copy of it, wrapped.
          return std::make_shared<const PyLTPage>(
              ltpage_value(std::make_shared<const layout::LTPage>(*v)));
        }
      },
      static_cast<const layout::LTItem::variant&>(item));
}

// ---------------------------------------------------------------------------
// Pages

PyLTPage::PyLTPage(const PyLTPage& o)
    : pageid(o.pageid), rotate(o.rotate), bbox(o.bbox), core(o.core), items(o.stored_items()),
      items_len(o.items_len.load(std::memory_order_relaxed)) {}

// Returns a copy of the shared list pointer under the lock; the copy constructor goes through it
// so it never reads another page's items unguarded.
PyLTItemList PyLTPage::stored_items() const {
  std::lock_guard lock(items_mutex);
  return items;
}

// With a null page, pageid, rotate and bbox keep their defaults and core stays null.
PyLTPage ltpage_value(std::shared_ptr<const layout::LTPage> page) {
  PyLTPage out;
  if (page) {
    out.pageid = page->pageid;
    out.rotate = page->rotate;
    out.bbox = box_of(page->container.component);
  }
  out.core = std::move(page);
  return out;
}

// Only pageid, rotate, bbox and core are moved into the new object's value, so its items are left
// to be built on first iteration.
Ref ltpage_to_py(std::shared_ptr<const layout::LTPage> page) {
  Ref obj = make<PyLTPage>();
  PyLTPage& value = native<PyLTPage>(obj.get());
  PyLTPage wrapped = ltpage_value(std::move(page));
  value.pageid = wrapped.pageid;
  value.rotate = wrapped.rotate;
  value.bbox = wrapped.bbox;
  value.core = std::move(wrapped.core);
  return obj;
}

Ref ltpage_to_py(layout::LTPage page) {
  // The page is moved into a fresh shared page, so the caller's copy is not kept.
  return ltpage_to_py(std::make_shared<const layout::LTPage>(std::move(page)));
}

PyLTPage* ltpage_of(PyObject* obj) { return cast<PyLTPage>(obj); }

std::shared_ptr<const layout::LTPage> core_page_of(PyObject* obj) {
  const PyLTPage* p = ltpage_of(obj);
  // Null both when `obj` is not an LTPage and when its page has no core.
  return p ? p->core : nullptr;
}

}  // namespace vantrel::py
