/*
 * Defines the Python classes PSLiteral and PSKeyword, each holding a single name as bytes. Both
 * constructors take one argument, name, and turn it into bytes with ps_name_to_bytes. The name
 * property hands those bytes back, and repr shows the name behind a slash.
 */
#include "binding/document/literals.h"

#include "binding/convert/names.h"
#include "binding/py/binding.h"
#include "utils/text.h"

namespace vantrel::py {

namespace {

// One template serves both classes, because each keeps its bytes in a field called name.
template <class T>
Ref name_of(T& self) {
  return new_bytes(self.name);
}

template <class T>
Ref repr_of(T& self) {
  // The stored name may not be valid UTF-8, so repr decodes it lossily rather than strictly. A
  // name holding Foo prints as /Foo.
  return new_str("/" + utils::utf8_lossy(self.name));
}

Ref PSLiteral_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("PSLiteral", {"name"}, 1);
  return make_as<PyPSLiteral>(type, PyPSLiteral{a.convert(0, ps_name_to_bytes)});
}

Ref PSKeyword_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("PSKeyword", {"name"}, 1);
  return make_as<PyPSKeyword>(type, PyPSKeyword{a.convert(0, ps_name_to_bytes)});
}

}  // namespace

ClassSpec PyPSLiteral::class_spec() {
  static PyGetSetDef getset[] = {property<name_of<PyPSLiteral>>("name"), {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<repr_of<PyPSLiteral>>()}, {0, nullptr}};
  return {.name = "_vantrel.PSLiteral",
          .doc = "PSLiteral(name)\n--\n\nPostScript literal name.",
          .constructor = constructor<PSLiteral_new>,
          .getset = getset,
          .slots = slots};
}

ClassSpec PyPSKeyword::class_spec() {
  static PyGetSetDef getset[] = {property<name_of<PyPSKeyword>>("name"), {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<repr_of<PyPSKeyword>>()}, {0, nullptr}};
  return {.name = "_vantrel.PSKeyword",
          .doc = "PSKeyword(name)\n--\n\nPostScript keyword.",
          .constructor = constructor<PSKeyword_new>,
          .getset = getset,
          .slots = slots};
}

}  // namespace vantrel::py
