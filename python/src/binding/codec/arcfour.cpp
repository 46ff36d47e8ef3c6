// Arcfour for Python: an RC4 keystream that carries over from call to call.
#include <string>

#include "binding/codec/py_codec.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

Ref Arcfour_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("Arcfour", {"key"}, 1);
  const std::string key = bytes_from_py(a.raw(0), "Arcfour");
  if (key.empty() || key.size() > 256) raise(PyExc_ValueError, "RC4 key must be 1-256 bytes");
  return make_as<PyArcfour>(type, document::security::Arcfour(key));
}

Ref Arcfour_process(PyArcfour& self, Args args) {
  Bound a = args.bind("process", {"data"}, 1);
  ExclusiveUse use(self.borrow);  // also while the GIL is let go below
  std::string data = bytes_from_py(a.raw(0), "Arcfour.process");
  without_gil([&] {
    auto* p = reinterpret_cast<std::uint8_t*>(data.data());
    self.inner.process(p, p, data.size());
  });
  return new_bytes(data);
}

}  // namespace

ClassSpec PyArcfour::class_spec() {
  static PyMethodDef methods[] = {method<Arcfour_process>("process", "process($self, data)\n--\n\n"), {}};
  return {.name = "_vantrel.Arcfour",
          .doc = "Arcfour(key)\n--\n\n",
          .constructor = constructor<Arcfour_new>,
          .methods = methods};
}

}  // namespace vantrel::py
