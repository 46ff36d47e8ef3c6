#include "binding/layout/converters.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "binding/layout/from_python.h"
#include "binding/layout/to_python.h"
#include "binding/params/py_laparams.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

// A writer over outfp, and a plain pointer to it for the constructor, which
// must raise what the head's writes met once the core object is built.
struct NewWriter {
  std::unique_ptr<interp::ByteWriter> owned;
  PyWriter* writer;
};
NewWriter new_writer(PyObject* outfp) {
  auto w = std::make_unique<PyWriter>(Ref::borrow(outfp));
  PyWriter* raw = w.get();
  return {std::move(w), raw};
}

// Runs one writing call of a converter: exclusive use of the object, then
// the first exception of outfp (if any) raised once the core has finished.
template <class Self, class F>
Ref writing_call(Self& self, F&& body) {
  ExclusiveUse use(self.borrow);
  PyWriter& w = self.writer();
  w.discard_failure();
  std::forward<F>(body)();
  w.raise_failure();
  return none();
}

PyLTPage& ltpage_argument(PyObject* o) {
  PyLTPage* p = ltpage_of(o);
  if (!p) raise_wrong_type("LTPage", o);
  return *p;
}

// Hands the page to `write`: the kept core page itself when there is one
// (the core converters only read it), else the page rebuilt from its items.
template <class F>
void with_core_page(PyLTPage& page, F&& write) {
  if (std::shared_ptr<const layout::LTPage> core = page.core) {
    write(*core);
  } else {
    write(py_ltpage_to_core(page));
  }
}

template <class Self>
Ref receive_layout(Self& self, Args args, const char* name) {
  Bound a = args.bind(name, {"ltpage"}, 1);
  PyLTPage& page = a.convert(0, ltpage_argument);
  return writing_call(self, [&] {
    with_core_page(page, [&](const layout::LTPage& p) { self.converter.receive_layout(p); });
  });
}

// Left out or None: no analysis.
std::optional<layout::LAParams> laparams_at(const Bound& a, std::size_t i) {
  if (!a.has(i)) return std::nullopt;
  return checked_laparams(a.convert(i, laparams_argument));
}

converter::ColorMap color_map_from_py(PyObject* o) {
  if (!PyDict_Check(o)) raise_wrong_type("dict", o);
  converter::ColorMap out;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t pos = 0;
  while (PyDict_Next(o, &pos, &key, &value))
    out.insert_or_assign(From<std::string>::convert(key), From<std::string>::convert(value));
  return out;
}

// ---- TextConverter ----------------------------------------------------------

Ref TextConverter_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("TextConverter",
                      {"rsrcmgr", "outfp", "codec", "pageno", "laparams", "showpageno", "imagewriter"}, 2);
  std::string codec = a.get<std::string>(2, "utf-8");
  auto pageno = a.get<std::int32_t>(3, 1);
  std::optional<layout::LAParams> laparams = laparams_at(a, 4);
  bool showpageno = a.get<bool>(5, false);
  NewWriter w = new_writer(a.raw(1));
  return make_as<PyTextConverter>(
      type, converter::TextConverter(std::move(w.owned), std::move(codec), pageno, std::move(laparams), showpageno));
}

Ref TextConverter_receive_layout(PyTextConverter& self, Args args) {
  return receive_layout(self, args, "_receive_layout");
}

Ref TextConverter_close(PyTextConverter& self) {
  return writing_call(self, [&] { self.converter.flush(); });
}

// ---- XMLConverter -----------------------------------------------------------

Ref XMLConverter_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("XMLConverter",
                      {"rsrcmgr", "outfp", "codec", "pageno", "laparams", "stripcontrol", "imagewriter"}, 2);
  std::string codec = a.get<std::string>(2, "utf-8");
  auto pageno = a.get<std::int32_t>(3, 1);
  std::optional<layout::LAParams> laparams = laparams_at(a, 4);
  bool stripcontrol = a.get<bool>(5, false);
  NewWriter w = new_writer(a.raw(1));
  Ref obj = make_as<PyXMLConverter>(
      type, converter::XMLConverter(std::move(w.owned), std::move(codec), pageno, std::move(laparams)));
  native<PyXMLConverter>(obj.get()).converter.set_stripcontrol(stripcontrol);
  w.writer->raise_failure();  // the head met a failing outfp
  return obj;
}

Ref XMLConverter_receive_layout(PyXMLConverter& self, Args args) {
  return receive_layout(self, args, "_receive_layout");
}

Ref XMLConverter_close(PyXMLConverter& self) {
  return writing_call(self, [&] {
    self.converter.write_footer();
    self.converter.flush();
  });
}

// ---- HTMLConverter ----------------------------------------------------------

converter::HTMLConverter make_html(std::unique_ptr<interp::ByteWriter> w, std::string codec, std::int32_t pageno,
                                   std::optional<layout::LAParams> laparams, double scale, double fontscale,
                                   std::int32_t debug) {
  constexpr double eps = std::numeric_limits<double>::epsilon();
  if (std::fabs(scale - 1.0) > eps || std::fabs(fontscale - 1.0) > eps)
    return converter::HTMLConverter::with_options(std::move(w), std::move(codec), pageno, std::move(laparams),
                                                  scale, fontscale);
  if (debug > 0)
    return converter::HTMLConverter::with_debug(std::move(w), std::move(codec), pageno, std::move(laparams), debug);
  return converter::HTMLConverter(std::move(w), std::move(codec), pageno, std::move(laparams));
}

Ref HTMLConverter_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("HTMLConverter",
                      {"rsrcmgr", "outfp", "codec", "pageno", "laparams", "scale", "fontscale", "layoutmode",
                       "showpageno", "pagemargin", "imagewriter", "debug", "rect_colors", "text_colors"},
                      2);
  std::string codec = a.get<std::string>(2, "utf-8");
  auto pageno = a.get<std::int32_t>(3, 1);
  double scale = a.get<double>(5, 1.0);
  double fontscale = a.get<double>(6, 1.0);
  std::string layoutmode = a.get<std::string>(7, "normal");
  bool showpageno = a.get<bool>(8, true);
  auto pagemargin = a.get<std::int32_t>(9, 50);
  auto debug = a.get<std::int32_t>(11, 0);
  std::optional<layout::LAParams> laparams = laparams_at(a, 4);
  NewWriter w = new_writer(a.raw(1));
  Ref obj = make_as<PyHTMLConverter>(
      type, make_html(std::move(w.owned), std::move(codec), pageno, std::move(laparams), scale, fontscale, debug));
  // A failing outfp is the call's first failure: it is raised before a
  // faulty colour map is looked at.
  w.writer->raise_failure();
  converter::HTMLConverter& conv = native<PyHTMLConverter>(obj.get()).converter;
  conv.set_layoutmode(std::move(layoutmode));
  conv.set_showpageno(showpageno);
  conv.set_pagemargin(pagemargin);
  conv.set_scale(scale);
  conv.set_fontscale(fontscale);
  if (a.has(12) && a.raw(12) != Py_None) {
    conv.set_rect_colors(a.convert(12, color_map_from_py));
  } else if (debug > 0) {
    conv.set_rect_colors(converter::HTMLConverter::debug_rect_colors());
  }
  if (a.has(13) && a.raw(13) != Py_None) {
    conv.set_text_colors(a.convert(13, color_map_from_py));
  } else if (debug > 0) {
    conv.set_text_colors(converter::HTMLConverter::debug_text_colors());
  }
  return obj;
}

Ref HTMLConverter_receive_layout(PyHTMLConverter& self, Args args) {
  return receive_layout(self, args, "_receive_layout");
}

Ref HTMLConverter_close(PyHTMLConverter& self) {
  return writing_call(self, [&] {
    self.converter.write_footer();
    self.converter.flush();
  });
}

// ---- HOCRConverter ----------------------------------------------------------

Ref HOCRConverter_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("HOCRConverter",
                      {"rsrcmgr", "outfp", "codec", "pageno", "laparams", "stripcontrol", "imagewriter"}, 2);
  std::string codec = a.get<std::string>(2, "utf-8");
  auto pageno = a.get<std::int32_t>(3, 1);
  std::optional<layout::LAParams> laparams = laparams_at(a, 4);
  bool stripcontrol = a.get<bool>(5, false);
  NewWriter w = new_writer(a.raw(1));
  Ref obj = make_as<PyHOCRConverter>(
      type, converter::HOCRConverter(std::move(w.owned), std::move(codec), pageno, std::move(laparams)));
  native<PyHOCRConverter>(obj.get()).converter.set_stripcontrol(stripcontrol);
  w.writer->raise_failure();
  return obj;
}

Ref HOCRConverter_receive_layout(PyHOCRConverter& self, Args args) {
  return receive_layout(self, args, "_receive_layout");
}

Ref HOCRConverter_close(PyHOCRConverter& self) {
  return writing_call(self, [&] {
    self.converter.close();
    self.converter.flush();
  });
}

// ---- TagExtractor -----------------------------------------------------------

Ref TagExtractor_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("TagExtractor", {"rsrcmgr", "outfp", "codec"}, 2);
  std::string codec = a.get<std::string>(2, "utf-8");
  NewWriter w = new_writer(a.raw(1));
  return make_as<PyTagExtractor>(type, std::move(w.owned), std::move(codec));
}

Ref TagExtractor_begin_tag(PyTagExtractor& self, Args args) {
  Bound a = args.bind("begin_tag", {"tag", "_props"}, 2);
  parser::PSLiteral tag = a.convert(0, tag_from_py);
  return writing_call(self, [&] { self.inner.begin_tag(tag, nullptr); });
}

Ref TagExtractor_end_tag(PyTagExtractor& self) {
  return writing_call(self, [&] { self.inner.end_tag(); });
}

Ref TagExtractor_do_tag(PyTagExtractor& self, Args args) {
  Bound a = args.bind("do_tag", {"tag", "_props"}, 2);
  parser::PSLiteral tag = a.convert(0, tag_from_py);
  return writing_call(self, [&] { self.inner.do_tag(tag, nullptr); });
}

Ref TagExtractor_write(PyTagExtractor& self, Args args) {
  Bound a = args.bind("write", {"text"}, 1);
  std::string text = a.get<std::string>(0);
  return writing_call(self, [&] { self.inner.write(text); });
}

Ref TagExtractor_pageno(PyTagExtractor& self) {
  SharedUse use(self.borrow);
  return new_uint(self.inner.pageno());
}

Ref TagExtractor_increment_pageno(PyTagExtractor& self) {
  ExclusiveUse use(self.borrow);
  self.inner.increment_pageno();
  return none();
}

Ref TagExtractor_close(PyTagExtractor& self) {
  return writing_call(self, [&] { self.inner.flush(); });
}

constexpr const char* kReceiveDoc = "_receive_layout($self, ltpage)\n--\n\n";
constexpr const char* kCloseDoc = "close($self)\n--\n\n";

}  // namespace

ClassSpec PyTextConverter::class_spec() {
  static PyMethodDef methods[] = {method<TextConverter_receive_layout>("_receive_layout", kReceiveDoc),
                                  method<TextConverter_close>("close", kCloseDoc),
                                  {}};
  return {.name = "_vantrel.TextConverter",
          .doc = "TextConverter(rsrcmgr, outfp, codec=\"utf-8\", pageno=1, laparams=None, showpageno=False, "
                 "imagewriter=None)\n--\n\nTextConverter for converting layout to text.",
          .constructor = constructor<TextConverter_new>,
          .methods = methods};
}

ClassSpec PyXMLConverter::class_spec() {
  static PyMethodDef methods[] = {method<XMLConverter_receive_layout>("_receive_layout", kReceiveDoc),
                                  method<XMLConverter_close>("close", kCloseDoc),
                                  {}};
  return {.name = "_vantrel.XMLConverter",
          .doc = "XMLConverter(rsrcmgr, outfp, codec=\"utf-8\", pageno=1, laparams=None, stripcontrol=False, "
                 "imagewriter=None)\n--\n\nXMLConverter for converting layout to XML.",
          .constructor = constructor<XMLConverter_new>,
          .methods = methods};
}

ClassSpec PyHTMLConverter::class_spec() {
  static PyMethodDef methods[] = {method<HTMLConverter_receive_layout>("_receive_layout", kReceiveDoc),
                                  method<HTMLConverter_close>("close", kCloseDoc),
                                  {}};
  return {.name = "_vantrel.HTMLConverter",
          .doc = "HTMLConverter(rsrcmgr, outfp, codec=\"utf-8\", pageno=1, laparams=None, scale=1.0, "
                 "fontscale=1.0, layoutmode=\"normal\", showpageno=True, pagemargin=50, imagewriter=None, "
                 "debug=0, rect_colors=None, text_colors=None)\n--\n\nHTMLConverter for converting layout to HTML.",
          .constructor = constructor<HTMLConverter_new>,
          .methods = methods};
}

ClassSpec PyHOCRConverter::class_spec() {
  static PyMethodDef methods[] = {method<HOCRConverter_receive_layout>("_receive_layout", kReceiveDoc),
                                  method<HOCRConverter_close>("close", kCloseDoc),
                                  {}};
  return {.name = "_vantrel.HOCRConverter",
          .doc = "HOCRConverter(rsrcmgr, outfp, codec=\"utf-8\", pageno=1, laparams=None, stripcontrol=False, "
                 "imagewriter=None)\n--\n\nHOCRConverter for converting layout to hOCR.",
          .constructor = constructor<HOCRConverter_new>,
          .methods = methods};
}

ClassSpec PyTagExtractor::class_spec() {
  static PyMethodDef methods[] = {
      method<TagExtractor_begin_tag>("begin_tag", "begin_tag($self, tag, _props)\n--\n\n"),
      method<TagExtractor_end_tag>("end_tag", "end_tag($self)\n--\n\n"),
      method<TagExtractor_do_tag>("do_tag", "do_tag($self, tag, _props)\n--\n\n"),
      method<TagExtractor_write>("write", "write($self, text)\n--\n\n"),
      method<TagExtractor_pageno>("pageno", "pageno($self)\n--\n\n"),
      method<TagExtractor_increment_pageno>("increment_pageno", "increment_pageno($self)\n--\n\n"),
      method<TagExtractor_close>("close", kCloseDoc),
      {}};
  return {.name = "_vantrel.TagExtractor",
          .doc = "TagExtractor(rsrcmgr, outfp, codec=\"utf-8\")\n--\n\nTagExtractor for extracting marked content "
                 "tags.",
          .constructor = constructor<TagExtractor_new>,
          .methods = methods};
}

}  // namespace vantrel::py
