// The document group's functions: LIT, KWD, decode_text and isnumber.
#include "binding/document/functions.h"

#include "binding/convert/names.h"
#include "binding/document/inputs.h"
#include "binding/py/binding.h"
#include "utils/text.h"

namespace vantrel::py {

namespace {

Ref LIT(PyObject*, Args args) {
  Bound a = args.bind("LIT", {"name"}, 1);
  // str names are taken as their UTF-8 bytes, so LIT("a") and LIT(b"a") return the same interned
  // object.
  return intern_psliteral(a.convert(0, ps_name_to_bytes));
}

Ref KWD(PyObject*, Args args) {
  Bound a = args.bind("KWD", {"name"}, 1);
  return intern_pskeyword(a.convert(0, ps_name_to_bytes));
}

Ref decode_text(PyObject*, Args args) {
  Bound a = args.bind("decode_text", {"data"}, 1);
  std::optional<std::string> bytes = copy_byte_buffer(a.raw(0));
  if (!bytes) raise(PyExc_TypeError, "decode_text expects bytes-like object");
  // The text is decoded from the private copy, which is why the GIL can be dropped.
  std::string text = without_gil([&] { return utils::decode_text(*bytes); });
  return new_str(text);
}

Ref isnumber(PyObject*, Args args) {
  Bound a = args.bind("isnumber", {"obj"}, 1);
  PyObject* o = a.raw(0);
  // An integer within long long range is a number at once. A larger one falls to the float test:
  // 2**70 gives True, while 10**400 makes PyFloat_AsDouble raise OverflowError and gives False.
  if (PyIndex_Check(o)) {
    Ref index = Ref::steal(PyNumber_Index(o));
    if (index) {
      int overflow = 0;
      long long value = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
      if (!(value == -1 && PyErr_Occurred()) && overflow == 0) return new_bool(true);
    }
    PyErr_Clear();
  }
  // Anything with __float__ counts; a str such as "1" raises TypeError here and gives False.
  double d = PyFloat_AsDouble(o);
  if (d == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    return new_bool(false);
  }
  return new_bool(true);
}

}  // namespace

PyMethodDef lit_def = method<LIT>("LIT", "LIT(name)\n--\n\nLIT function - create an interned PSLiteral.");
PyMethodDef kwd_def = method<KWD>("KWD", "KWD(name)\n--\n\nKWD function - create an interned PSKeyword.");
PyMethodDef decode_text_def =
    method<decode_text>("decode_text", "decode_text(data)\n--\n\nDecode text using vantrel_core utilities.");
PyMethodDef isnumber_def = method<isnumber>("isnumber", "isnumber(obj)\n--\n\nCheck if an object is a number.");

}  // namespace vantrel::py
