#include "binding/convert/names.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "binding/document/literals.h"
#include "model/hash.h"
#include "binding/py/binding.h"
#include "utils/text.h"

namespace vantrel::py {

// Name bytes -> a strong reference to the interned object. Entries are never
// removed; the objects live as long as the process.
struct InternTable {
  std::mutex mutex;
  std::unordered_map<std::string, PyObject*, model::SeededHash, std::equal_to<>> map;
  bool poisoned = false;  // an update failed half-way; the table is not used again
};

namespace {

// Made on first use; the GIL, held by every caller, orders the first uses.
InternTable& table_in(InternTable*& slot) {
  if (!slot) slot = new InternTable();
  return *slot;
}

// The mutex only guards the map: making the Python object can run Python code
// (a garbage collection), during which another thread may intern, so the
// object is made outside the lock and the lookup is repeated under it.
template <class T>
Ref intern(InternTable& table, std::string_view name) {
  {
    std::lock_guard lock(table.mutex);
    if (!table.poisoned) {
      auto it = table.map.find(name);
      if (it != table.map.end()) return Ref::borrow(it->second);
    }
  }
  Ref fresh = make<T>(T{std::string(name)});
  std::lock_guard lock(table.mutex);
  if (table.poisoned) return fresh;
  auto it = table.map.find(name);
  if (it != table.map.end()) return Ref::borrow(it->second);
  try {
    table.map.emplace(std::string(name), Ref(fresh).release());
  } catch (...) {
    table.poisoned = true;  // the object stays unstored; its reference may leak
  }
  return fresh;
}

}  // namespace

Ref intern_pskeyword(std::string_view name) {
  return intern<PyPSKeyword>(table_in(module_state().keywords), name);
}
Ref intern_psliteral(std::string_view name) {
  return intern<PyPSLiteral>(table_in(module_state().literals), name);
}

std::optional<std::string> psliteral_name(PyObject* obj) {
  try {
    if (auto* lit = cast<PyPSLiteral>(obj)) return utils::utf8_lossy(lit->name);
    if (auto* kw = cast<PyPSKeyword>(obj)) return utils::utf8_lossy(kw->name);
    Ref name = Ref::steal(PyObject_GetAttrString(obj, "name"));
    if (!name) {
      PyErr_Clear();
      return std::nullopt;
    }
    if (PyBytes_Check(name.get())) {
      return utils::utf8_lossy(std::string_view(PyBytes_AS_STRING(name.get()),
                                         static_cast<std::size_t>(PyBytes_GET_SIZE(name.get()))));
    }
    if (PyUnicode_Check(name.get())) return From<std::string>::convert(name.get());
    return std::nullopt;
  } catch (const Error&) {
    PyErr_Clear();
    return std::nullopt;
  }
}

std::string ps_name_to_bytes(PyObject* name) {
  if (PyBytes_Check(name))
    return std::string(PyBytes_AS_STRING(name), static_cast<std::size_t>(PyBytes_GET_SIZE(name)));
  if (PyByteArray_Check(name))
    return std::string(PyByteArray_AS_STRING(name), static_cast<std::size_t>(PyByteArray_GET_SIZE(name)));
  if (PyUnicode_Check(name)) return From<std::string>::convert(name);
  if (PySequence_Check(name)) {
    try {
      return [&] {
        Py_ssize_t n = PySequence_Size(name);
        if (n < 0) throw_error();
        std::string out;
        out.reserve(static_cast<std::size_t>(n));
        for (Py_ssize_t i = 0; i < n; ++i) {
          Ref item = own(PySequence_GetItem(name, i));
          out.push_back(static_cast<char>(From<std::uint8_t>::convert(item.get())));
        }
        return out;
      }();
    } catch (const Error&) {
      PyErr_Clear();
    }
  }
  raise_wrong_type("str", name);
}

Ref name_to_psliteral(std::string_view name) {
  PyObject* cls = imported(Import::kPSLiteral);
  Ref arg = new_bytes(name);
  return own(PyObject_CallOneArg(cls, arg.get()));
}

Ref ps_exception(Import cls_id, const std::string& msg) {
  try {
    PyObject* cls = imported(cls_id);
    Ref text = new_str(msg);
    return own(PyObject_CallOneArg(cls, text.get()));
  } catch (const Error&) {
    PyErr_Clear();
  }
  Ref text = own(PyUnicode_DecodeUTF8(msg.data(), static_cast<Py_ssize_t>(msg.size()), "replace"));
  return own(PyObject_CallOneArg(PyExc_ValueError, text.get()));
}

void raise_ps_exception(Import cls_id, const std::string& msg) {
  Ref exc = ps_exception(cls_id, msg);
  restore_exception(std::move(exc));
  throw Error{};
}

}  // namespace vantrel::py
