// Python classes over C++ binding types.
//
// A binding type is a plain C++ class; the layer stores it inside the Python
// object and builds its heap type from the class's cls on first use:
//
//   struct PyArcfour {
//     codec::Arcfour inner;
//     py::BorrowFlag borrow;                  // for "Already borrowed"
//     static py::ClassSpec class_spec();      // name, docstring, constructor, methods
//   };
//
//   py::ClassSpec PyArcfour::class_spec() {
//     static PyMethodDef methods[] = {
//         py::method<Arcfour_process>("process", "process($self, data)\n--\n\n"),
//         {}};
//     return {.name = "_vantrel.Arcfour",
//             .doc = "Arcfour(key)\n--\n\n",
//             .constructor = py::constructor<Arcfour_new>,
//             .methods = methods};
//   }
//
//   py::Ref Arcfour_new(PyTypeObject* type, py::Args args) {
//     py::Bound a = args.bind("Arcfour", {"key"}, 1);
//     return py::make_as<PyArcfour>(type, codec::Arcfour(a.get<std::string>(0)));
//   }
//
// Class properties follow the cls: the name before the dot becomes
// __module__ and the type's name is the bare class name; no weak references;
// an instance __dict__ only with `instance_dict`; subclassing only with
// `subclassable`; without a constructor, calling the class raises TypeError.
//
// A binding type that holds Python objects (Ref members) must let the cyclic
// garbage collector see them, by defining both
//   int traverse(visitproc visit, void* arg) const;  // py::visit(member, visit, arg) for each
//   void clear();                                    // drop the Ref members
// and the type then takes part in garbage collection.
#pragma once

#include <concepts>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "binding/py/errors.h"
#include "binding/py/ref.h"

namespace vantrel::py {

struct ClassSpec {
  const char* name = nullptr;   // "_vantrel.PDFDocument"; a string literal (the type keeps pointing at it)
  const char* doc = nullptr;    // begins with the text signature when the class has a constructor
  newfunc constructor = nullptr;  // py::constructor<F>; null: the class cannot be called
  PyMethodDef* methods = nullptr;  // static, {}-terminated
  PyGetSetDef* getset = nullptr;   // static, {}-terminated
  PyType_Slot* slots = nullptr;    // further slots (Py_tp_repr, Py_tp_iter, ...), static, {0, nullptr}-terminated
  bool subclassable = false;
  bool instance_dict = false;
};

namespace detail {

// The Python object: the header, the optional instance dict, then the value.
template <class T>
struct Box {
  PyObject_HEAD
  PyObject* dict;  // only used by classes with an instance dict
  bool live;       // the value is constructed (false between allocation and construction)
  alignas(T) unsigned char storage[sizeof(T)];

  T* value() noexcept { return std::launder(reinterpret_cast<T*>(storage)); }
};

template <class T>
concept Collectable = requires(const T& ct, T& t, visitproc v, void* a) {
  { ct.traverse(v, a) } -> std::same_as<int>;
  t.clear();
};

template <class T>
void dealloc(PyObject* self) noexcept {
  // A thread may first meet the module here, dropping an object another
  // thread made; nothing can be reported from here, so this is all it gets.
  (void)claim_thread();
  PyTypeObject* type = Py_TYPE(self);
  if (PyType_IS_GC(type)) PyObject_GC_UnTrack(self);  // a no-op when not tracked
  auto* box = reinterpret_cast<Box<T>*>(self);
  Py_CLEAR(box->dict);
  if (box->live) {
    box->live = false;
    box->value()->~T();
  }
  type->tp_free(self);
  Py_DECREF(type);  // instances of heap types own a reference to their type
}

template <class T>
int traverse(PyObject* self, visitproc visit, void* arg) noexcept {
  Py_VISIT(Py_TYPE(self));
  auto* box = reinterpret_cast<Box<T>*>(self);
  Py_VISIT(box->dict);
  if constexpr (Collectable<T>) {
    if (box->live) return box->value()->traverse(visit, arg);
  }
  return 0;
}

template <class T>
int clear(PyObject* self) noexcept {
  auto* box = reinterpret_cast<Box<T>*>(self);
  Py_CLEAR(box->dict);
  if constexpr (Collectable<T>) {
    if (box->live) box->value()->clear();
  }
  return 0;
}

struct Layout {
  Py_ssize_t basicsize;
  Py_ssize_t dict_offset;
  destructor dealloc;
  traverseproc traverse;
  inquiry clear;
  bool collectable;
};

template <class T>
Layout layout_of() {
  return {static_cast<Py_ssize_t>(sizeof(Box<T>)),
          static_cast<Py_ssize_t>(offsetof(Box<T>, dict)),
          &dealloc<T>,
          &traverse<T>,
          &clear<T>,
          Collectable<T>};
}

// Builds the heap type (new reference) or throws Error.
PyTypeObject* build_type(const ClassSpec& cls, const Layout& layout);

// One type object per binding type and process, built under the GIL.
template <class T>
inline PyTypeObject* type_slot = nullptr;

[[noreturn]] void raise_not_constructed(PyObject* self);
PyObject* allocate(PyTypeObject* type);

}  // namespace detail

// The class of binding type T (borrowed; built on first use, kept for the
// life of the process).
template <class T>
PyTypeObject* type_object() {
  if (!detail::type_slot<T>) {
    PyTypeObject* type = detail::build_type(T::class_spec(), detail::layout_of<T>());
    // Building ran Python code; another thread may have finished first.
    if (detail::type_slot<T>) {
      Py_DECREF(type);
    } else {
      detail::type_slot<T> = type;
    }
  }
  return detail::type_slot<T>;
}

// A new instance of `type` (T's class or a Python subclass of it, as a
// subclassable class's constructor receives) holding T(args...).
template <class T, class... A>
Ref make_as(PyTypeObject* type, A&&... args) {
  Ref obj = Ref::steal(detail::allocate(type));
  auto* box = reinterpret_cast<detail::Box<T>*>(obj.get());
  new (box->storage) T(std::forward<A>(args)...);  // on a throw, dealloc sees live == false
  box->live = true;
  return obj;
}

// A new instance of T's own class.
template <class T, class... A>
Ref make(A&&... args) {
  return make_as<T>(type_object<T>(), std::forward<A>(args)...);
}

// The value inside `self`, which the interpreter guarantees is an instance
// (the self of a method, getter or slot of T's class).
template <class T>
T& native(PyObject* self) {
  auto* box = reinterpret_cast<detail::Box<T>*>(self);
  if (!box->live) detail::raise_not_constructed(self);
  return *box->value();
}

// The value inside `o` when it is an instance of T's class, else null.
template <class T>
T* cast(PyObject* o) {
  if (!PyObject_TypeCheck(o, type_object<T>())) return nullptr;
  return &native<T>(o);
}

}  // namespace vantrel::py
