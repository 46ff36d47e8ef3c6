// Plane for Python: the core spatial index over Python objects that carry a
// box, and the iterator over a snapshot of its objects.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "binding/py/borrow.h"
#include "binding/py/classes.h"
#include "binding/py/ref.h"
#include "utils/plane.h"

namespace vantrel::py {

// One stored object: its box, read once when it was added, and the object.
// Items are the same when they hold the same object (identity).
struct PyPlaneItem {
  std::array<double, 4> bbox{};
  Ref obj;
  PyObject* ptr = nullptr;

  double x0() const { return bbox[0]; }
  double y0() const { return bbox[1]; }
  double x1() const { return bbox[2]; }
  double y1() const { return bbox[3]; }
  friend bool operator==(const PyPlaneItem& a, const PyPlaneItem& b) { return a.ptr == b.ptr; }
};

// The box of a Python object: its `bbox` attribute when that is a tuple of
// four numbers, else its x0, y0, x1 and y1 attributes (the first missing or
// non-numeric one raises).
PyPlaneItem plane_item_from_py(PyObject* obj);

struct PyPlane {
  utils::Plane<PyPlaneItem> inner;
  std::array<double, 4> bbox;  // the extent that bounds iteration and length
  BorrowFlag borrow;

  explicit PyPlane(const std::array<double, 4>& extent) : bbox(extent) {}

  int traverse(visitproc visit_fn, void* arg) const {
    for (const PyPlaneItem& item : inner.items())
      if (int r = visit(item.obj, visit_fn, arg)) return r;
    return 0;
  }
  void clear() {
    utils::Plane<PyPlaneItem> gone(std::move(inner));  // leaves `inner` empty before any object goes
  }
  static ClassSpec class_spec();
};

struct PyPlaneIter {
  std::vector<Ref> items;
  std::size_t index = 0;

  int traverse(visitproc visit_fn, void* arg) const {
    for (const Ref& r : items)
      if (int rc = visit(r, visit_fn, arg)) return rc;
    return 0;
  }
  void clear() {
    std::vector<Ref> gone;
    gone.swap(items);  // dropped after the member is consistent again
    index = 0;
  }
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
