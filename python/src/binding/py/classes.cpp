/*
 * Builds a Python heap type from a ClassSpec and the Layout of a binding type, and holds the
 * helpers that make_as and native call out of line. build_type gathers the spec's slots together
 * with the layout's dealloc, traverse and clear, and adds garbage-collector support whenever the
 * value is collectable or the class has an instance dict. It creates the type with PyType_FromSpec
 * and then shortens its name to the bare class name.
 */
#include "binding/py/classes.h"

#include <structmember.h>

#include <cstring>
#include <string>
#include <vector>

namespace vantrel::py::detail {

namespace {

// Counts the entries before the first one with a null name, so {a}, {b}, {} gives 2 and a null
// table gives 0.
template <class D>
std::size_t count_defs(const D* defs) {
  std::size_t n = 0;
  if (defs)
    while (defs[n].name) ++n;
  return n;
}

}  // namespace

PyTypeObject* build_type(const ClassSpec& cls, const Layout& layout) {
  // For "_vantrel.Arcfour", dot points at the '.' and "Arcfour" follows it; a null or dotless name
  // fails here, before any table is allocated.
  const char* dot = cls.name ? std::strrchr(cls.name, '.') : nullptr;
  if (!dot) raise_internal_fault(std::string("class name without module: ") + (cls.name ? cls.name : "?"));

  std::vector<PyType_Slot> slots;
  slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(layout.dealloc)});
  if (cls.doc) slots.push_back({Py_tp_doc, const_cast<char*>(cls.doc)});
  if (cls.constructor) slots.push_back({Py_tp_new, reinterpret_cast<void*>(cls.constructor)});
  if (cls.methods) slots.push_back({Py_tp_methods, cls.methods});
  // The instance dict can hold references back to the object, so it needs the collector even when
  // T holds no Ref members.
  bool gc = layout.collectable || cls.instance_dict;
  if (gc) {
    slots.push_back({Py_tp_traverse, reinterpret_cast<void*>(layout.traverse)});
    slots.push_back({Py_tp_clear, reinterpret_cast<void*>(layout.clear)});
  }
  PyGetSetDef* getset = cls.getset;
  if (cls.instance_dict) {
    // Tables the type refers to for its whole life; types are never freed.
    auto* members = new PyMemberDef[2]{
        {"__dictoffset__", T_PYSSIZET, layout.dict_offset, READONLY, nullptr}, {}};
    slots.push_back({Py_tp_members, members});
    std::size_t n = count_defs(cls.getset);
    // With two spec entries this allocates 4: the copies go at 0 and 1, __dict__ goes at 2, and
    // index 3 stays zeroed by {} as the terminator.
    getset = new PyGetSetDef[n + 2]{};
    for (std::size_t i = 0; i < n; ++i) getset[i] = cls.getset[i];
    getset[n] = {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, nullptr, nullptr};
  }
  if (getset) slots.push_back({Py_tp_getset, getset});
  if (cls.slots)
    for (const PyType_Slot* s = cls.slots; s->slot; ++s) slots.push_back(*s);
  // PyType_FromSpec reads slots up to this zero entry.
  slots.push_back({0, nullptr});

  unsigned int flags = Py_TPFLAGS_DEFAULT;
  if (gc) flags |= Py_TPFLAGS_HAVE_GC;
  if (cls.subclassable) flags |= Py_TPFLAGS_BASETYPE;
  if (!cls.constructor) flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;

  // An itemsize of 0 means fixed-size instances, and basicsize covers the header, the dict
  // pointer, the live flag and the value storage.
  PyType_Spec type_spec{cls.name, static_cast<int>(layout.basicsize), 0, flags, slots.data()};
  auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&type_spec));
  if (!type) throw_error();
  // The dotted name set __module__; the type's own name is the bare class name.
  type->tp_name = dot + 1;
  return type;
}

void raise_not_constructed(PyObject* self) {
  raise_internal_fault(std::string(Py_TYPE(self)->tp_name) + " object used before it was constructed");
}

// The inherited generic allocator zero-fills the object, so dict starts out null and live starts
// out false, which dealloc relies on when construction throws.
PyObject* allocate(PyTypeObject* type) {
  PyObject* obj = type->tp_alloc(type, 0);
  if (!obj) throw_error();
  return obj;
}

}  // namespace vantrel::py::detail
