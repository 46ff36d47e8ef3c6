// Binding values into Python objects: the object of each item kind with its
// instance dictionary entries, the page's length and lazy iteration, and
// the iterator class.
#include <utility>

#include "binding/layout/to_python.h"
#include "binding/layout/values.h"
#include "binding/module_state.h"
#include "binding/py/binding.h"
#include "utils/numeric.h"

namespace vantrel::py {

namespace {

// Dictionary keys: the module's interned names.
using enum Name;
// Every dictionary key is one of the module's interned names, looked up by its Name.
PyObject* key(Name k) { return interned(k); }

// PyDict_SetItem takes its own reference to the value, so the Ref still releases its reference on
// return. check turns a failed insert into a raised Error.
void put(PyObject* dict, Name k, Ref value) { check(PyDict_SetItem(dict, key(k), value.get())); }

// A new dictionary with room for n entries without growing.
Ref sized_dict(Py_ssize_t n) {
#if PY_VERSION_HEX < 0x030D0000
  // On interpreters below the version tested here, the presized dictionary avoids regrowing while
  // entries are written. Otherwise n is only a hint that is dropped.
  return own(_PyDict_NewPresized(n));
#else
  (void)n;
  return own(PyDict_New());
#endif
}

// The box keys. The four corners are the same float objects in the
// dictionary and in its bbox tuple (floats are immutable; the tuple is new).
void set_bbox_attrs(PyObject* dict, const LBox& b) {
  Ref x0 = new_float(b[0]), y0 = new_float(b[1]), x1 = new_float(b[2]), y1 = new_float(b[3]);
  check(PyDict_SetItem(dict, key(kX0), x0.get()));
  check(PyDict_SetItem(dict, key(kY0), y0.get()));
  check(PyDict_SetItem(dict, key(kX1), x1.get()));
  check(PyDict_SetItem(dict, key(kY1), y1.get()));
  // Width and height are derived and not clamped. A box (10, 20, 40, 25) gives width 30 and height
  // 5, and an inverted box gives negative values.
  put(dict, kWidth, new_float(b[2] - b[0]));
  put(dict, kHeight, new_float(b[3] - b[1]));
  // PyTuple_Pack adds its own references, so the four Refs still release theirs.
  put(dict, kBbox, own(PyTuple_Pack(4, x0.get(), y0.get(), x1.get(), y1.get())));
}

void put_colors(PyObject* d, const PyShapeCommon& s) {
  put(d, kNonStrokingColor, lv::opt_color(s.non_stroking_color));
  put(d, kStrokingColor, lv::opt_color(s.stroking_color));
}

// Each value is read from the shared core record, so each object made for a character gets a fresh
// dictionary. That dictionary has 17 keys: 7 box keys plus 10 here.
void fill_dict(PyObject* d, const PyLTChar& ch) {
  const layout::LTChar& c = ch.c();
  set_bbox_attrs(d, c.bbox());
  put(d, kAdv, new_float(c.adv));
  put(d, kSize, new_float(c.size));
  put(d, kFontname, new_str(c.fontname.get()));
  put(d, kMatrix, lv::matrix_tuple(c.matrix));
  put(d, kUpright, new_bool(c.upright));
  put(d, kMcid, lv::opt_int(c.mcid));
  put(d, kTag, lv::opt_str(c.tag));
  put(d, kText, new_str(c.text.get()));
  put(d, kNonStrokingColor, lv::opt_color(c.non_stroking_color));
  put(d, kStrokingColor, lv::opt_color(c.stroking_color));
}

void fill_dict(PyObject* d, const PyLTRect& r) {
  set_bbox_attrs(d, r.bbox);
  put(d, kLinewidth, new_float(r.linewidth));
  put(d, kStroke, new_bool(r.stroke));
  put(d, kFill, new_bool(r.fill));
  put_colors(d, r);
}

void fill_dict(PyObject* d, const PyLTLine& l) {
  set_bbox_attrs(d, l.bbox);
  put(d, kPts, lv::points_list({l.p0, l.p1}));
  put(d, kLinewidth, new_float(l.linewidth));
  put(d, kStroke, new_bool(l.stroke));
  put(d, kFill, new_bool(l.fill));
  put_colors(d, l);
}

void fill_dict(PyObject* d, const PyLTCurve& c) {
  set_bbox_attrs(d, c.bbox);
  put(d, kPts, lv::points_list(c.pts));
  put(d, kLinewidth, new_float(c.linewidth));
  put(d, kStroke, new_bool(c.stroke));
  put(d, kFill, new_bool(c.fill));
  put(d, kEvenodd, new_bool(c.evenodd));
  put_colors(d, c);
}

// An Anno has no box, so text is its only key.
void fill_dict(PyObject* d, const PyLTAnno& a) { put(d, kText, new_str(a.text)); }

void fill_dict(PyObject* d, const PyLTImage& i) {
  set_bbox_attrs(d, i.bbox);
  put(d, kName, new_str(i.name));
  put(d, kSrcsize, lv::srcsize_tuple(i.srcsize));
  put(d, kImagemask, new_bool(i.imagemask));
  put(d, kBits, new_int(i.bits));
  put(d, kColorspace, lv::str_list(i.colorspace));
}

// Children are not written to the dictionary; only the box keys, name and matrix are.
void fill_dict(PyObject* d, const PyLTFigure& f) {
  set_bbox_attrs(d, f.bbox);
  put(d, kName, new_str(f.name));
  put(d, kMatrix, lv::matrix_tuple(f.matrix));
}

// Non-template overloads win for exact matches, so only the four text line and box values reach
// this one. Each writes the 7 box keys.
template <class T>
void fill_dict(PyObject* d, const T& boxed) {  // text lines and boxes: the box keys only
  set_bbox_attrs(d, boxed.bbox);
}

}  // namespace

// Entries each kind writes, to size its dictionary once.
template <class V>
constexpr Py_ssize_t entry_count() {
  // Each count is the number of keys the matching fill_dict writes. For example, set_bbox_attrs
  // gives 7 and a curve adds 7 for 14. A change to a fill_dict needs the same change here.
  if constexpr (std::is_same_v<V, PyLTChar>) return 17;
  else if constexpr (std::is_same_v<V, PyLTCurve>) return 14;
  else if constexpr (std::is_same_v<V, PyLTLine>) return 13;
  else if constexpr (std::is_same_v<V, PyLTRect> || std::is_same_v<V, PyLTImage>) return 12;
  else if constexpr (std::is_same_v<V, PyLTFigure>) return 9;
  else if constexpr (std::is_same_v<V, PyLTAnno>) return 1;
  else return 7;
}

template <class T>
const T& unboxed(const T& v) { return v; }
template <class T>
const T& unboxed(const Boxed<T>& v) { return *v; }
// Shapes and annos are converted from their core record each time an object is made for them, so
// each Python object gets its own copy.
inline PyLTRect unboxed(const CoreRef<layout::LTRect>& v) { return PyLTRect::from_core(*v); }
inline PyLTLine unboxed(const CoreRef<layout::LTLine>& v) { return PyLTLine::from_core(*v); }
inline PyLTCurve unboxed(const CoreRef<layout::LTCurve>& v) { return PyLTCurve::from_core(*v); }
inline PyLTAnno unboxed(const CoreRef<layout::LTAnno>& v) { return PyLTAnno{v->text}; }
inline LBox box_of(const layout::LTComponent& c) { return {c.x0, c.y0, c.x1, c.y1}; }
// A text line or box takes its box from the core component and shares the CoreRef, so its children
// stay in the core record.
inline PyLTTextLineHorizontal unboxed(const CoreRef<layout::LTTextLineHorizontal>& v) {
  return {box_of(v->component), v};
}
inline PyLTTextLineVertical unboxed(const CoreRef<layout::LTTextLineVertical>& v) {
  return {box_of(v->component), v};
}
inline PyLTTextBoxHorizontal unboxed(const CoreRef<layout::LTTextBoxHorizontal>& v) {
  return {box_of(v->component), v};
}
inline PyLTTextBoxVertical unboxed(const CoreRef<layout::LTTextBoxVertical>& v) {
  return {box_of(v->component), v};
}

// A page entry is copied into a new page object. Every other kind becomes its binding value, is
// made into an object, and gets a presized dictionary filled with that value's keys.
Ref pyitem_to_object(const PyLTItem& item) {
  return std::visit(
      [](const auto& v) -> Ref {
        using V = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Boxed<PyLTPage>>) {
          return make<PyLTPage>(*v);  // a page object's dictionary stays empty
        } else {
          // decltype(auto) keeps a reference for plain and Boxed values and holds the temporary
          // for values converted from core records.
          decltype(auto) value = unboxed(v);
          using T = std::remove_cvref_t<decltype(value)>;
          Ref obj = make<T>(value);
          Ref dict = sized_dict(entry_count<T>());
          fill_dict(dict.get(), value);
          // The filled dictionary becomes the object's instance dictionary. If that fails, check
          // raises and both Refs are released.
          check(PyObject_GenericSetDict(obj.get(), dict.get(), nullptr));
          return obj;
        }
      },
      static_cast<const PyLTItem::variant&>(item));
}

// ---------------------------------------------------------------------------
// LTPage

namespace {

Ref LTPage_pageid(PyLTPage& s) { return new_int(s.pageid); }
Ref LTPage_rotate(PyLTPage& s) { return new_float(s.rotate); }

// The length comes from the stored list if there is one, else from the cached count, else from the
// core page's item count. A page with neither a list nor a core page has length 0.
Py_ssize_t page_len(PyLTPage& s) {
  if (PyLTItemList stored = s.stored_items()) {
    // Refreshes the cached count from the stored list, so later reads agree with what iteration
    // yields.
    s.items_len.store(stored->size(), std::memory_order_relaxed);
    return static_cast<Py_ssize_t>(stored->size());
  }
  // Relaxed ordering is enough here. Every writer stores the same number, because conversion
  // pushes exactly one entry per core item.
  std::size_t n = s.items_len.load(std::memory_order_relaxed);
  if (n == PyLTPage::kNotCounted) {
    n = s.core ? s.core->container.items.size() : 0;
    s.items_len.store(n, std::memory_order_relaxed);
  }
  return static_cast<Py_ssize_t>(n);
}

// This function goes straight into the sq_length slot, which returns a Py_ssize_t, not an object.
Py_ssize_t LTPage_len(PyObject* self) noexcept {
  return page_len(native<PyLTPage>(self));  // cannot fail
}

// The core items are converted once and the list is stored. Every later iterator shares that same
// immutable list instead of converting again.
Ref LTPage_iter(PyLTPage& s) {
  PyLTItemList list = s.stored_items();
  if (!list) {
    // Converted without the lock: a length query meanwhile is never blocked.
    auto fresh = std::make_shared<std::vector<PyLTItem>>();
    if (s.core) {
      fresh->reserve(s.core->container.items.size());
      // Each entry is given s.core as its owner, so entries keep the page's records alive on their
      // own.
      for (const layout::LTItem& item : s.core->container.items) fresh->push_back(ltitem_to_py(item, s.core));
    }
    // The count is stored before taking the lock. It equals the core item count whichever thread
    // wins.
    s.items_len.store(fresh->size(), std::memory_order_relaxed);
    std::lock_guard lock(s.items_mutex);
    if (!s.items) s.items = std::move(fresh);  // the first to finish stores its list
    // A thread that lost the race drops its own list and iterates the stored one, so all iterators
    // see the same entries.
    list = s.items;
  }
  return make<PyLTPageIter>(std::move(list));
}

// Only pageid and bbox are shown, each corner formatted by format_shortest_debug, as in
// LTPage(pageid=1, bbox=(a, b, c, d)).
Ref LTPage_repr(PyLTPage& s) {
  std::string out = "LTPage(pageid=" + std::to_string(s.pageid) + ", bbox=(";
  for (int i = 0; i < 4; ++i) {
    if (i) out += ", ";
    out += utils::format_shortest_debug(s.bbox[static_cast<std::size_t>(i)]);
  }
  out += "))";
  return new_str(out);
}

// ---------------------------------------------------------------------------
// PyLTPageIter

Ref PyLTPageIter_iter(PyObject* self) { return Ref::borrow(self); }

// ExclusiveUse holds the iterator's borrow flag for the whole step, covering both the index check
// and its increment.
Ref PyLTPageIter_next(PyLTPageIter& s) {
  ExclusiveUse use(s.borrow);
  if (!s.items || s.index >= s.items->size()) return Ref();  // StopIteration
  const PyLTItem& entry = (*s.items)[s.index];
  ++s.index;  // a failed dictionary write still moves past the entry
  return pyitem_to_object(entry);
}

}  // namespace

// pageid and rotate are read-only. The items are reached only through len and iteration.
ClassSpec PyLTPage::class_spec() {
  static PyGetSetDef getset[] = {
      property<LTPage_pageid>("pageid", "Page identifier (1-based page number)"),
      property<LTPage_rotate>("rotate", "Page rotation in degrees"),
      VT_LAYOUT_BOX_GETSET(PyLTPage, "Get bounding box as (x0, y0, x1, y1)"),
      {}};
  // sq_length takes LTPage_len directly, because a length slot returns a size, not an object.
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<LTPage_repr>()},
                                {Py_tp_iter, unary_slot<LTPage_iter>()},
                                {Py_sq_length, reinterpret_cast<void*>(&LTPage_len)},
                                {0, nullptr}};
  return {.name = "_vantrel.LTPage",
          .doc = "Layout page - result of processing a PDF page.",
          .getset = getset,
          .slots = slots,
          .instance_dict = true};
}

// Iterating an iterator returns the iterator itself; each next call yields one converted entry.
ClassSpec PyLTPageIter::class_spec() {
  static PyType_Slot slots[] = {{Py_tp_iter, unary_slot<PyLTPageIter_iter>()},
                                {Py_tp_iternext, unary_slot<PyLTPageIter_next>()},
                                {0, nullptr}};
  return {.name = "_vantrel.PyLTPageIter", .doc = "Iterator over LTPage items", .slots = slots};
}

}  // namespace vantrel::py
