// The decoding functions of the codec group. Each copies its input, then
// decodes without the GIL.
#include "binding/codec/py_codec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/ascii85.h"
#include "codec/lzw.h"
#include "codec/runlength.h"
#include "binding/document/inputs.h"
#include "binding/py/binding.h"

namespace vantrel::py {

// The copy gives the decoders memory that no Python code can change after the GIL is released. On
// failure the TypeError is set before Error is thrown, so the exception travels with the throw.
std::string bytes_from_py(PyObject* obj, const char* name) {
  std::optional<std::string> bytes = copy_byte_buffer(obj);
  if (!bytes) {
    PyErr_Format(PyExc_TypeError, "%s expects a bytes-like object", name);
    throw Error{};
  }
  return std::move(*bytes);
}

namespace {

// Runs decode(input) without the GIL; a core failure becomes ValueError
// "<prefix><core text>".
template <class F>
Ref decoded(std::string_view prefix, const std::string& input, F&& decode) {
  // The decoders take a string_view into `input`, which stays alive because each caller holds its
  // own local copy for the whole call.
  std::string out = with_prefix(prefix, [&] { return without_gil([&] { return decode(input); }); });
  return new_bytes(out);
}

Ref ascii85decode(PyObject*, Args args) {
  Bound a = args.bind("ascii85decode", {"data"}, 1);
  const std::string data = bytes_from_py(a.raw(0), "ascii85decode");
  // Arguments are bound before the buffer is copied, so a wrong call fails without reading any
  // data.
  return decoded("ascii85decode failed: ", data, [](std::string_view d) { return codec::ascii85::ascii85decode(d); });
}

Ref asciihexdecode(PyObject*, Args args) {
  Bound a = args.bind("asciihexdecode", {"data"}, 1);
  const std::string data = bytes_from_py(a.raw(0), "asciihexdecode");
  return decoded("asciihexdecode failed: ", data,
                 [](std::string_view d) { return codec::ascii85::asciihexdecode(d); });
}

Ref lzwdecode(PyObject*, Args args) {
  Bound a = args.bind("lzwdecode", {"data"}, 1);
  const std::string data = bytes_from_py(a.raw(0), "lzwdecode");
  return decoded("lzwdecode failed: ", data, [](std::string_view d) { return codec::lzw::lzwdecode(d); });
}

Ref lzwdecode_with_earlychange(PyObject*, Args args) {
  Bound a = args.bind("lzwdecode_with_earlychange", {"data", "early_change"}, 1);
  // early_change is 1 when omitted and reaches the core unchanged; it is converted before the data
  // is copied, so a bad value raises first.
  const auto early_change = a.get<std::int32_t>(1, 1);
  const std::string data = bytes_from_py(a.raw(0), "lzwdecode_with_earlychange");
  // The lambda captures early_change by value, and the error prefix is the same as plain
  // lzwdecode, so both give messages of one form.
  return decoded("lzwdecode failed: ", data, [early_change](std::string_view d) {
    return codec::lzw::lzwdecode_with_earlychange(d, early_change);
  });
}

Ref rldecode(PyObject*, Args args) {
  Bound a = args.bind("rldecode", {"data"}, 1);
  const std::string data = bytes_from_py(a.raw(0), "rldecode");
  return decoded("rldecode failed: ", data, [](std::string_view d) { return codec::runlength::rldecode(d); });
}

}  // namespace

// Each docstring is the CPython text-signature form "name(args)\n--\n\n", which gives the function
// an introspectable signature and an empty docstring.
PyMethodDef ascii85decode_def = method<ascii85decode>("ascii85decode", "ascii85decode(data)\n--\n\n");
PyMethodDef asciihexdecode_def = method<asciihexdecode>("asciihexdecode", "asciihexdecode(data)\n--\n\n");
PyMethodDef lzwdecode_def = method<lzwdecode>("lzwdecode", "lzwdecode(data)\n--\n\n");
PyMethodDef lzwdecode_with_earlychange_def = method<lzwdecode_with_earlychange>(
    "lzwdecode_with_earlychange", "lzwdecode_with_earlychange(data, early_change=1)\n--\n\n");
PyMethodDef rldecode_def = method<rldecode>("rldecode", "rldecode(data)\n--\n\n");

}  // namespace vantrel::py
