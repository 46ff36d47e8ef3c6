/*
 * Exposes a spatial index as the Python class Plane. Each item holds a reference to a Python
 * object, its pointer and a box read from the object's bbox attribute or else from x0, y0, x1 and
 * y1. add and extend read every box before taking exclusive use of the plane, while find,
 * iteration and len take shared use. Iteration and find copy the matching objects out, so later
 * changes to the plane do not affect a result already returned.
 */
#include "binding/utils/py_plane.h"

#include <utility>

#include "binding/convert/objects.h"
#include "binding/module_state.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

using Box = std::array<double, 4>;

// The attributes read from an object: its bbox, else its four corners.
PyObject* attr_name(int i) {
  // Index 0 is bbox; indices 1 to 4 are the corners in the order x0, y0, x1, y1, which
  // plane_item_from_py copies straight into bbox[0..3].
  constexpr Name names[5] = {Name::kBbox, Name::kX0, Name::kY0, Name::kX1, Name::kY1};
  return interned(names[i]);
}

// A tuple of exactly four numbers, or nothing (no error left pending).
std::optional<Box> four_numbers(PyObject* o) {
  if (!PyTuple_Check(o) || PyTuple_GET_SIZE(o) != 4) return std::nullopt;
  Box out{};
  for (Py_ssize_t i = 0; i < 4; ++i) {
    const double v = PyFloat_AsDouble(PyTuple_GET_ITEM(o, i));
    // PyFloat_AsDouble signals failure with -1.0 and a pending error, so a genuine -1.0 passes.
    // The error is cleared so that the caller can fall back to the corners.
    if (v == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return std::nullopt;
    }
    out[static_cast<std::size_t>(i)] = v;
  }
  return out;
}

}  // namespace

PyPlaneItem plane_item_from_py(PyObject* obj) {
  PyPlaneItem item;
  // obj keeps the object alive while it is indexed; ptr is the only field that remove's probe
  // sets.
  item.obj = Ref::borrow(obj);
  item.ptr = obj;
  // When bbox exists but is not four numbers (for example None), four_numbers has already cleared
  // its error and control falls through to the corners.
  Ref bbox = Ref::steal(PyObject_GetAttr(obj, attr_name(0)));
  if (bbox) {
    if (auto box = four_numbers(bbox.get())) {
      item.bbox = *box;
      return item;
    }
  } else {
    PyErr_Clear();  // no usable bbox: the corner attributes decide
  }
  for (int i = 0; i < 4; ++i) {
    // own raises when an attribute is missing, so an object with neither a usable bbox nor all
    // four corners cannot be added.
    Ref v = own(PyObject_GetAttr(obj, attr_name(i + 1)));
    item.bbox[static_cast<std::size_t>(i)] = From<double>::convert(v.get());
  }
  return item;
}

namespace {

// The objects of the live items overlapping q, in the index's search order.
std::vector<Ref> find_objects(PyPlane& self, const Box& q) {
  SharedUse use(self.borrow);
  std::vector<Ref> out;
  const auto hits = self.inner.find(q);
  out.reserve(hits.size());
  // Each Ref copy is a new reference, so the returned objects stay alive even if they are removed
  // from the plane afterwards.
  for (const PyPlaneItem* item : hits) out.push_back(item->obj);
  return out;
}

Ref Plane_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("Plane", {"bbox", "gridsize"}, 1);
  const auto extent = a.get<Box>(0);
  // The value must still convert to int32, so a bad gridsize raises even though it is then
  // ignored.
  a.get<std::int32_t>(1, 50);  // checked, and not used by the index
  return make_as<PyPlane>(type, extent);
}

Ref Plane_add(PyPlane& self, Args args) {
  Bound a = args.bind("add", {"obj"}, 1);
  // Exclusive use is taken only after the box is read, so Python code run by that read can still
  // use this plane.
  PyPlaneItem item = plane_item_from_py(a.raw(0));  // reading the box may run Python code
  ExclusiveUse use(self.borrow);
  self.inner.add(std::move(item));
  return none();
}

// A list, a tuple or a collections.abc.Sequence; a Sequence test that
// raises is reported as unraisable and counts as no.
bool plane_sequence(PyObject* o) {
  if (PyList_Check(o) || PyTuple_Check(o)) return true;
  try {
    return is_py_sequence(o);
  } catch (const Error&) {
    PyErr_WriteUnraisable(o);
    return false;
  }
}

Ref Plane_extend(PyPlane& self, Args args) {
  Bound a = args.bind("extend", {"objs"}, 1);
  PyObject* objs = a.convert(0, [](PyObject* o) {
    if (!plane_sequence(o)) raise_wrong_type("a sequence", o);
    return o;
  });
  const Py_ssize_t n = PySequence_Size(objs);
  if (n < 0) throw_error();
  std::vector<PyPlaneItem> items;
  items.reserve(detail::reserve_for(objs, n));
  // Every box is read before anything is added, so a failing item leaves the plane unchanged.
  for (Py_ssize_t i = 0; i < n; ++i) {
    Ref obj = own(PySequence_GetItem(objs, i));
    items.push_back(plane_item_from_py(obj.get()));
  }
  ExclusiveUse use(self.borrow);
  self.inner.extend(std::move(items));
  return none();
}

Ref Plane_remove(PyPlane& self, Args args) {
  Bound a = args.bind("remove", {"obj"}, 1);
  // The probe carries only ptr; obj stays empty and bbox keeps its default.
  PyPlaneItem probe;
  probe.ptr = a.raw(0);
  ExclusiveUse use(self.borrow);
  return new_bool(self.inner.remove(probe));
}

Ref list_of(std::vector<Ref> objs) {
  Ref out = own(PyList_New(static_cast<Py_ssize_t>(objs.size())));
  for (std::size_t i = 0; i < objs.size(); ++i)
    PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), objs[i].release());
  return out;
}

Ref Plane_find(PyPlane& self, Args args) {
  Bound a = args.bind("find", {"bbox"}, 1);
  const auto q = a.get<Box>(0);
  return list_of(find_objects(self, q));
}

Ref Plane_iter(PyPlane& self) {
  PyPlaneIter it;
  // The iterator gets its own list of the objects overlapping the plane's whole extent, taken once
  // when iteration starts.
  it.items = find_objects(self, self.bbox);
  return make<PyPlaneIter>(std::move(it));
}

// As a raw sq_length slot this function has to report errors itself. A failed thread claim becomes
// MemoryError, a C++ exception becomes a Python error with -1 returned, and a failure during that
// conversion aborts instead of crossing the noexcept boundary.
Py_ssize_t Plane_len(PyObject* self) noexcept {
  if (!claim_thread()) {
    PyErr_NoMemory();
    return -1;
  }
  try {
    try {
      PyPlane& plane = native<PyPlane>(self);
      SharedUse use(plane.borrow);
      return static_cast<Py_ssize_t>(plane.inner.find_with_indices(plane.bbox).size());
    } catch (...) {
      set_error_from_current_exception();
      return -1;
    }
  } catch (...) {
    abort_at_boundary();
  }
}

Ref PlaneIter_iter(PyObject* self) { return Ref::borrow(self); }

Ref PlaneIter_next(PyPlaneIter& self) {
  // An empty Ref with no error set ends the iteration.
  if (self.index >= self.items.size()) return {};
  return self.items[self.index++];
}

}  // namespace

ClassSpec PyPlane::class_spec() {
  static PyMethodDef methods[] = {
      method<Plane_add>("add", "add($self, obj)\n--\n\n"),
      method<Plane_extend>("extend", "extend($self, objs)\n--\n\n"),
      method<Plane_remove>("remove", "remove($self, obj)\n--\n\n"),
      method<Plane_find>("find", "find($self, bbox)\n--\n\n"),
      {}};
  static PyType_Slot slots[] = {{Py_tp_iter, unary_slot<Plane_iter>()},
                                {Py_sq_length, reinterpret_cast<void*>(&Plane_len)},
                                {0, nullptr}};
  return {.name = "_vantrel.Plane",
          .doc = "Plane(bbox, gridsize=50)\n--\n\n",
          .constructor = constructor<Plane_new>,
          .methods = methods,
          .slots = slots};
}

ClassSpec PyPlaneIter::class_spec() {
  static PyType_Slot slots[] = {{Py_tp_iter, unary_slot<PlaneIter_iter>()},
                                {Py_tp_iternext, unary_slot<PlaneIter_next>()},
                                {0, nullptr}};
  // No constructor is given, so instances come only from Plane_iter.
  return {.name = "_vantrel.PyPlaneIter", .doc = "", .slots = slots};
}

}  // namespace vantrel::py
