// _vantrel_testhooks: private types and functions through which the Python
// tests exercise the binding layer (argument binding, error translation,
// class properties, garbage collection, exclusive use). Built only with
// VANTREL_TEST_HOOKS; never part of the released module.
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "error/error.h"
#include "binding/py/binding.h"

namespace vantrel::py {

// This module runs nothing of the core and is called only by tests that
// have called _vantrel on the same thread, which claimed its storage.
bool claim_thread() noexcept { return true; }

}  // namespace vantrel::py

namespace vantrel::py::testing {

namespace {

// ---- functions --------------------------------------------------------------

Ref bind_probe(PyObject*, Args args) {
  Bound a = args.bind("bind_probe", {"a", "b", "c", "flag", "box", "items"}, 1);
  auto n = a.get<std::int64_t>(0);
  auto b = a.get<double>(1, 2.5);
  auto c = a.get<std::optional<std::string>>(2, std::nullopt);
  auto flag = a.get<bool>(3, false);
  auto box = a.get<std::optional<std::array<double, 4>>>(4, std::nullopt);
  auto items = a.get<std::optional<std::vector<std::int64_t>>>(5, std::nullopt);

  Ref box_obj = none();
  if (box) box_obj = own(Py_BuildValue("(dddd)", (*box)[0], (*box)[1], (*box)[2], (*box)[3]));
  Ref items_obj = none();
  if (items) {
    items_obj = own(PyList_New(0));
    for (std::int64_t v : *items) check(PyList_Append(items_obj.get(), new_int(v).get()));
  }
  return own(PyTuple_Pack(6, new_int(n).get(), new_float(b).get(), c ? new_str(*c).get() : Py_None,
                          new_bool(flag).get(), box_obj.get(), items_obj.get()));
}

Ref u32_probe(PyObject*, Args args) {
  Bound a = args.bind("u32_probe", {"n"}, 1);
  return new_uint(a.get<std::uint32_t>(0));
}

Ref required_probe(PyObject*, Args args) {
  args.bind("required_probe", {"x", "y", "z"}, 3);
  return none();
}

// Adds `value` to `target` under `name` as module registration does.
Ref add_probe(PyObject*, Args args) {
  Bound a = args.bind("add_probe", {"target", "name", "value"}, 3);
  add(a.raw(0), a.get<std::string>(1).c_str(), a.get<Ref>(2));
  return none();
}

// Throws the failure named by `kind`, as core or binding code would.
Ref raise_probe(PyObject*, Args args) {
  Bound a = args.bind("raise_probe", {"kind"}, 1);
  std::string kind = a.get<std::string>(0);
  if (kind == "core") throw PdfError::syntax("bad object");
  if (kind == "core_prefixed")
    with_prefix("Failed to parse PDF: ", [] { throw PdfError::no_valid_xref(); });
  if (kind == "memory") throw std::bad_alloc();
  if (kind == "fault") throw std::logic_error("impossible state");
  if (kind == "unknown") throw 42;
  if (kind == "python") raise(PyExc_KeyError, "missing");
  if (kind == "unset") throw Error{};
  return none();
}

// Runs fn() with the GIL released around a core-style computation, to show
// the GIL comes back for the Python part.
Ref gil_probe(PyObject*, Args args) {
  Bound a = args.bind("gil_probe", {"n"}, 1);
  auto n = a.get<std::uint32_t>(0);
  std::uint64_t sum = without_gil([&] {
    std::uint64_t s = 0;
    for (std::uint32_t i = 1; i <= n; ++i) s += i;
    return s;
  });
  return new_uint(sum);
}

// Calls fn() and drops the call's reference to it on a thread that holds
// no GIL and attaches just for that, where it can be given a thread state
// safely (not on Python 3.11). Returns whether the thread ran it.
Ref call_on_thread(PyObject*, Args args) {
  Bound a = args.bind("call_on_thread", {"fn"}, 1);
  Ref fn = a.get<Ref>(0);
  bool ran = false;
  without_gil([&] {
    std::thread worker([&] {
      ran = run_attached([&] {
        PyObject* result = PyObject_CallNoArgs(fn.get());
        if (result) {
          Py_DECREF(result);
        } else {
          PyErr_WriteUnraisable(fn.get());
        }
        fn.reset();
      });
    });
    worker.join();
  });
  return new_bool(ran && !fn);
}

Ref internal_fault(PyObject*) {
  PyObject* type = internal_fault_type();
  if (!type) throw_error();
  return Ref::borrow(type);
}

// ---- Holder: holds one Python object; takes part in garbage collection ------

int g_live_holders = 0;

struct Holder {
  Ref value;
  BorrowFlag borrow;

  explicit Holder(Ref v) : value(std::move(v)) { ++g_live_holders; }
  ~Holder() { --g_live_holders; }

  int traverse(visitproc visit_fn, void* arg) const { return visit(value, visit_fn, arg); }
  void clear() { value.reset(); }

  static ClassSpec class_spec();
};

Ref Holder_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("Holder", {"value"}, 0);
  return make_as<Holder>(type, a.get<Ref>(0, none()));
}

Ref Holder_get_value(Holder& self) { return self.value ? self.value : none(); }
void Holder_set_value(Holder& self, PyObject* v) { self.value = Ref::borrow(v); }

// Calls fn(self) while holding the object exclusively.
Ref Holder_call(Holder& self, Args args) {
  Bound a = args.bind("Holder.call", {"fn"}, 1);
  ExclusiveUse use(self.borrow);
  return own(PyObject_CallNoArgs(a.raw(0)));
}

// A reading call: refused while a changing call runs.
Ref Holder_peek(Holder& self) {
  SharedUse use(self.borrow);
  return Holder_get_value(self);
}

Ref Holder_repr(Holder& self) { return own(PyUnicode_FromFormat("<Holder %R>", self.value ? self.value.get() : Py_None)); }

ClassSpec Holder::class_spec() {
  static PyMethodDef methods[] = {
      method<Holder_call>("call", "call($self, fn)\n--\n\nCalls fn() while holding the object exclusively."),
      method<Holder_peek>("peek", "peek($self)\n--\n\n"),
      {}};
  static PyGetSetDef getset[] = {property<Holder_get_value, Holder_set_value>("value"), {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<Holder_repr>()}, {0, nullptr}};
  return {.name = "_vantrel_testhooks.Holder",
          .doc = "Holder(value=None)\n--\n\nHolds one object.",
          .constructor = constructor<Holder_new>,
          .methods = methods,
          .getset = getset,
          .slots = slots};
}

Ref holder_count(PyObject*) { return new_int(g_live_holders); }

// ---- Sealed: no constructor; made only by make_sealed() ---------------------

struct Sealed {
  std::int64_t n;
  static ClassSpec class_spec();
};

Ref Sealed_n(Sealed& self) { return new_int(self.n); }

ClassSpec Sealed::class_spec() {
  static PyGetSetDef getset[] = {property<Sealed_n>("n"), {}};
  return {.name = "_vantrel_testhooks.Sealed", .doc = "Made only by make_sealed().", .getset = getset};
}

Ref make_sealed(PyObject*) { return make<Sealed>(Sealed{7}); }

// ---- Base: subclassable; builds an instance of the class called -------------

struct Base {
  std::int64_t x;
  static ClassSpec class_spec();
};

Ref Base_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("Base", {"x"}, 1);
  return make_as<Base>(type, Base{a.get<std::int64_t>(0)});
}

Ref Base_x(Base& self) { return new_int(self.x); }

ClassSpec Base::class_spec() {
  static PyGetSetDef getset[] = {property<Base_x>("x"), {}};
  return {.name = "_vantrel_testhooks.Base",
          .doc = "Base(x)\n--\n\n",
          .constructor = constructor<Base_new>,
          .getset = getset,
          .subclassable = true};
}

// ---- WithDict: carries an instance dictionary -------------------------------

struct WithDict {
  static ClassSpec class_spec();
};

Ref WithDict_new(PyTypeObject* type, Args args) {
  args.bind("WithDict", {}, 0);
  return make_as<WithDict>(type);
}

ClassSpec WithDict::class_spec() {
  return {.name = "_vantrel_testhooks.WithDict",
          .doc = "WithDict()\n--\n\n",
          .constructor = constructor<WithDict_new>,
          .instance_dict = true};
}

// ---- the module ---------------------------------------------------------------

PyModuleDef g_definition = {PyModuleDef_HEAD_INIT, "_vantrel_testhooks", "Binding-layer test hooks.", -1,
                            nullptr, nullptr, nullptr, nullptr, nullptr};

PyMethodDef g_functions[] = {
    method<bind_probe>("bind_probe",
                       "bind_probe(a, b=2.5, c=None, flag=False, box=None, items=None)\n--\n\n"
                       "Returns its converted arguments."),
    method<u32_probe>("u32_probe", "u32_probe(n)\n--\n\n"),
    method<required_probe>("required_probe", "required_probe(x, y, z)\n--\n\n"),
    method<add_probe>("add_probe", "add_probe(target, name, value)\n--\n\n"),
    method<raise_probe>("raise_probe", "raise_probe(kind)\n--\n\n"),
    method<gil_probe>("gil_probe", "gil_probe(n)\n--\n\n"),
    method<call_on_thread>("call_on_thread", "call_on_thread(fn)\n--\n\n"),
    method<internal_fault>("internal_fault", "internal_fault()\n--\n\n"),
    method<holder_count>("holder_count", "holder_count()\n--\n\n"),
    method<make_sealed>("make_sealed", "make_sealed()\n--\n\n"),
};

Ref create() {
  Ref m = own(PyModule_Create(&g_definition));
  for (PyMethodDef& def : g_functions) add_function(m.get(), def);
  add_class<Holder>(m.get());
  add_class<Sealed>(m.get());
  add_class<Base>(m.get());
  add_class<WithDict>(m.get());
  return m;
}

}  // namespace

}  // namespace vantrel::py::testing

PyMODINIT_FUNC PyInit__vantrel_testhooks(void) {
  return vantrel::py::guard([] { return vantrel::py::testing::create(); });
}
