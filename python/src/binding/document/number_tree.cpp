#include "binding/document/number_tree.h"

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "binding/convert/objects.h"
#include "error/input_limits.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

using Pairs = std::vector<std::pair<std::int64_t, Ref>>;

// Whether `o` looks like a reference (has both objid and resolve).
bool is_pdf_obj_ref(PyObject* o) {
  for (const char* attr : {"objid", "resolve"}) {
    Ref a = Ref::steal(PyObject_GetAttrString(o, attr));
    if (!a) {
      if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_error();
      PyErr_Clear();
      return false;
    }
  }
  return true;
}

// Follows resolve() while the object looks like a reference. A failing call
// gives None, and so does a chain that never ends (references that resolve
// to references, as getobj's results keep them).
Ref resolve_pdf_obj(Ref o) {
  for (std::size_t step = 0; is_pdf_obj_ref(o.get()); ++step) {
    if (step == limits::kMaxTreeDepth) return none();
    Ref next = Ref::steal(PyObject_CallMethod(o.get(), "resolve", nullptr));
    if (!next) {
      PyErr_Clear();
      return none();
    }
    o = std::move(next);
  }
  return o;
}

std::optional<std::int64_t> as_int64(PyObject* o) {
  Ref index = Ref::steal(PyNumber_Index(o));
  if (index) {
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
    if (!(v == -1 && PyErr_Occurred()) && overflow == 0) return v;
  }
  PyErr_Clear();
  return std::nullopt;
}

class Walk {
 public:
  Pairs pairs;

  void visit(PyObject* node, std::size_t depth) {
    if (pairs_left_ == 0) return;
    if (is_pdf_obj_ref(node)) {
      Ref objid = own(PyObject_GetAttrString(node, "objid"));
      if (PyLong_Check(objid.get())) {
        if (auto id = as_int64(objid.get()); id && !seen_objids_.insert(*id).second) return;
      }
    }
    Ref resolved = resolve_pdf_obj(Ref::borrow(node));
    if (!PyDict_Check(resolved.get())) return;
    // A dict met twice (inline kids that contain their own node) is walked
    // once; the references keep the objects, and so their identities, alive.
    if (!seen_nodes_.insert(resolved.get()).second) return;
    held_.push_back(resolved);

    if (Ref nums = item(resolved.get(), "Nums")) {
      Ref seq = resolve_pdf_obj(std::move(nums));
      if (is_py_sequence(seq.get())) {
        Py_ssize_t n = PySequence_Size(seq.get());
        if (n < 0) {
          PyErr_Clear();
        } else {
          for (Py_ssize_t i = 0; i + 1 < n; i += 2) {
            // Nodes sharing one large Nums list would cost nodes x pairs:
            // the walk ends as if the tree stopped.
            if (pairs_left_ == 0) return;
            --pairs_left_;
            Ref key = resolve_pdf_obj(own(PySequence_GetItem(seq.get(), i)));
            Ref value = own(PySequence_GetItem(seq.get(), i + 1));
            if (auto k = as_int64(key.get())) pairs.emplace_back(*k, std::move(value));
          }
        }
      }
    }
    // Trees a file makes deep (or that contain themselves) stop here.
    if (depth >= limits::kMaxTreeDepth) return;
    if (Ref kids = item(resolved.get(), "Kids")) {
      Ref seq = resolve_pdf_obj(std::move(kids));
      if (is_py_sequence(seq.get())) {
        Py_ssize_t n = PySequence_Size(seq.get());
        if (n < 0) {
          PyErr_Clear();
        } else {
          for (Py_ssize_t i = 0; i < n; ++i) {
            Ref kid = own(PySequence_GetItem(seq.get(), i));
            visit(kid.get(), depth + 1);
          }
        }
      }
    }
  }

 private:
  static Ref item(PyObject* dict, const char* key) {
    PyObject* v = PyDict_GetItemString(dict, key);  // borrowed
    return Ref::borrow(v);
  }

  std::size_t pairs_left_ = limits::kMaxNumberTreePairs;
  std::unordered_set<std::int64_t> seen_objids_;
  std::unordered_set<PyObject*> seen_nodes_;
  std::vector<Ref> held_;
};

Pairs compute_values(PyNumberTree& self) {
  Walk walk;
  Ref root = self.obj ? self.obj : none();
  walk.visit(root.get(), 0);
  return std::move(walk.pairs);
}

Ref values_list(PyNumberTree& self) {
  Pairs pairs = compute_values(self);
  Ref out = own(PyList_New(static_cast<Py_ssize_t>(pairs.size())));
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    Ref key = new_int(pairs[i].first);
    PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), own(PyTuple_Pack(2, key.get(), pairs[i].second.get())).release());
  }
  return out;
}

Ref NumberTree_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("NumberTree", {"obj"}, 1);
  return make_as<PyNumberTree>(type, PyNumberTree{Ref::borrow(a.raw(0))});
}

Ref lookup(PyNumberTree& self, Args args) {
  Bound a = args.bind("lookup", {"key"}, 1);
  auto key = a.get<std::int64_t>(0);
  for (auto& [k, value] : compute_values(self)) {
    if (k == key) return value;
    if (k > key) break;
  }
  return none();
}

Ref iter(PyNumberTree& self) {
  Ref values = values_list(self);
  return own(PyObject_GetIter(values.get()));
}

}  // namespace

ClassSpec PyNumberTree::class_spec() {
  static PyMethodDef methods[] = {method<lookup>("lookup", "lookup($self, key)\n--\n\n"), {}};
  static PyGetSetDef getset[] = {property<values_list>("values"), {}};
  static PyType_Slot slots[] = {{Py_tp_iter, unary_slot<iter>()}, {0, nullptr}};
  return {.name = "_vantrel.NumberTree",
          .doc = "NumberTree(obj)\n--\n\nNumber tree for PDF name/number trees.",
          .constructor = constructor<NumberTree_new>,
          .methods = methods,
          .getset = getset,
          .slots = slots};
}

}  // namespace vantrel::py
