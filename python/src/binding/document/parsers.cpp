/*
 * Exposes three core parsers to Python, each built from the bytes that read_bytes_and_path copies
 * out of fp. The token and object calls return an (offset, value) tuple. A core PdfError becomes
 * PSSyntaxError, and running out of input becomes PSEOF. Calls that move the position take the
 * object's BorrowFlag for exclusive use, while tell takes it only for shared use. The two
 * PostScript parsers can be subclassed; PDFParser also keeps its data and path so they can be read
 * back.
 */
#include "binding/document/parsers.h"

#include <utility>

#include "binding/convert/names.h"
#include "binding/convert/objects.h"
#include "binding/document/inputs.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

// (offset, token) of a core result; PSEOF at the end of the input.
Ref token_result(std::optional<parser::PositionedToken> token) {
  // An empty result means the input is exhausted, and Python sees that as PSEOF rather than as a
  // value.
  if (!token) raise_ps_exception(Import::kPSEOF, "Unexpected EOF");
  Ref value = pstoken_to_py(token->second);
  Ref offset = new_uint(token->first);
  return own(PyTuple_Pack(2, offset.get(), value.get()));
}

// Runs f and turns a core PdfError into PSSyntaxError carrying the error's display text; any other
// exception passes through unchanged.
template <class F>
auto syntax_errors(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const PdfError& e) {
    raise_ps_exception(Import::kPSSyntaxError, e.display());
  }
}

// The parsers are built by their constructor; __init__ only checks the
// arguments, so that a subclass's __init__ can call its base's with `fp`.
template <const char* Name>
int init_fp(PyObject*, PyObject* args, PyObject* kwargs) noexcept {
  // Binding exactly one argument named fp is the whole check. The parser state already exists,
  // because the constructor slot has read the input.
  return guard_int([&] { Args(args, kwargs).bind(Name, {"fp"}, 1); });
}
constexpr char kPSBaseParser[] = "PSBaseParser";
constexpr char kPSStackParser[] = "PSStackParser";

Ref PSBaseParser_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("PSBaseParser", {"fp"}, 1);
  auto [bytes, path] = read_bytes_and_path(a.raw(0));
  // The copied bytes are moved into SharedBytes, so the parser owns a buffer that does not depend
  // on fp afterwards. The path is not used here.
  return make_as<PyPSBaseParser>(type, parser::PSBaseParser(model::SharedBytes::from_string(std::move(bytes))));
}

Ref nexttoken(PyPSBaseParser& self) {
  ExclusiveUse use(self.borrow);
  return token_result(syntax_errors([&] { return self.parser.next_token(); }));
}

Ref tell(PyPSBaseParser& self) {
  SharedUse use(self.borrow);
  return new_uint(self.parser.tell());
}

Ref seek(PyPSBaseParser& self, Args args) {
  Bound a = args.bind("seek", {"pos"}, 1);
  auto pos = a.get<std::uint64_t>(0);
  ExclusiveUse use(self.borrow);
  // Moving the position changes what the next nexttoken returns, so seek takes exclusive use just
  // as reading does.
  self.parser.set_pos(static_cast<std::size_t>(pos));
  return none();
}

Ref PSStackParser_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("PSStackParser", {"fp"}, 1);
  auto [bytes, path] = read_bytes_and_path(a.raw(0));
  // This parser is built by from_bytes from the string itself, while the other two parsers wrap
  // their bytes in SharedBytes.
  return make_as<PyPSStackParser>(type, parser::PSStackParser::from_bytes(bytes));
}

Ref stack_nextobject(PyPSStackParser& self) {
  ExclusiveUse use(self.borrow);
  return token_result(syntax_errors([&] { return self.parser.next_object(); }));
}

Ref PDFParser_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("PDFParser", {"fp"}, 1);
  auto [bytes, path] = read_bytes_and_path(a.raw(0));
  // The path is kept so that get_path can return it. The struct declares data before parser, so
  // parser(data) is built over data that is already set.
  return make_as<PyPDFParser>(type, model::SharedBytes::from_string(std::move(bytes)), std::move(path));
}

Ref pdf_get_data(PyPDFParser& self) { return new_bytes(self.data.view()); }

Ref pdf_get_path(PyPDFParser& self) { return self.path ? new_str(*self.path) : none(); }

Ref pdf_nextobject(PyPDFParser& self) {
  ExclusiveUse use(self.borrow);
  // The offset is read before parsing, so the tuple reports where the object began, not where
  // parsing stopped.
  std::size_t offset = self.parser.tell();
  model::PDFObject obj = syntax_errors([&] { return self.parser.parse_object(); });
  // The conversion gets no document, unlike the conversions in PDFDocument.
  Ref value = pdf_object_to_py_simple(obj);
  Ref at = new_uint(offset);
  return own(PyTuple_Pack(2, at.get(), value.get()));
}

}  // namespace

ClassSpec PyPSBaseParser::class_spec() {
  static PyMethodDef methods[] = {method<nexttoken>("nexttoken", "nexttoken($self)\n--\n\n"),
                                  method<tell>("tell", "tell($self)\n--\n\n"),
                                  method<seek>("seek", "seek($self, pos)\n--\n\n"),
                                  {}};
  // The init slot sits beside subclassable so that a subclass's __init__ can call the base's with
  // fp.
  static PyType_Slot slots[] = {{Py_tp_init, reinterpret_cast<void*>(&init_fp<kPSBaseParser>)}, {0, nullptr}};
  return {.name = "_vantrel.PSBaseParser",
          .doc = "PSBaseParser(fp)\n--\n\nPostScript base parser.",
          .constructor = constructor<PSBaseParser_new>,
          .methods = methods,
          .slots = slots,
          .subclassable = true};
}

ClassSpec PyPSStackParser::class_spec() {
  static PyMethodDef methods[] = {method<stack_nextobject>("nextobject", "nextobject($self)\n--\n\n"), {}};
  static PyType_Slot slots[] = {{Py_tp_init, reinterpret_cast<void*>(&init_fp<kPSStackParser>)}, {0, nullptr}};
  return {.name = "_vantrel.PSStackParser",
          .doc = "PSStackParser(fp)\n--\n\nPostScript stack parser.",
          .constructor = constructor<PSStackParser_new>,
          .methods = methods,
          .slots = slots,
          .subclassable = true};
}

ClassSpec PyPDFParser::class_spec() {
  static PyMethodDef methods[] = {method<pdf_get_data>("get_data", "get_data($self)\n--\n\n"),
                                  method<pdf_get_path>("get_path", "get_path($self)\n--\n\n"),
                                  method<pdf_nextobject>("nextobject", "nextobject($self)\n--\n\n"),
                                  {}};
  // PDFParser has no init slot and is not marked subclassable, unlike the two PostScript parsers.
  return {.name = "_vantrel.PDFParser",
          .doc = "PDFParser(fp)\n--\n\nPDF object parser.",
          .constructor = constructor<PDFParser_new>,
          .methods = methods};
}

}  // namespace vantrel::py
