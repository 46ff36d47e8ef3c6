/*
 * Binds the four layout converters and the tag extractor to Python. Each constructor converts its
 * arguments, wraps outfp in a PyWriter, builds the core object over that writer, and then raises
 * whatever outfp raised while the core wrote its opening part. Every writing method goes through
 * writing_call. It takes the object's borrow flag exclusively, drops any earlier outfp failure,
 * runs the core call and then raises the first failure outfp met during it. _receive_layout gives
 * the core either the page's kept core page or one rebuilt from its Python items. HTMLConverter
 * applies its other options through setters once the object exists.
 */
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

// Runs one writing call of a converter: exclusive use of the object, then
// the first exception of outfp (if any) raised once the core has finished.
template <class Self, class F>
Ref writing_call(Self& self, F&& body) {
  // The flag is held until return, so a re-entrant call on the same object from inside outfp.write
  // fails rather than entering the core mid-call.
  ExclusiveUse use(self.borrow);
  PyWriter& w = self.writer();
  // A failure left over from an earlier call is dropped first, so each call raises only what outfp
  // did during it.
  w.discard_failure();
  std::forward<F>(body)();
  // The error is raised only after body has returned, once the core call has run to its end.
  w.raise_failure();
  return none();
}

// Takes whatever ltpage_of maps to a PyLTPage; any other object raises a type error naming LTPage.
PyLTPage& ltpage_argument(PyObject* o) {
  PyLTPage* p = ltpage_of(o);
  if (!p) raise_wrong_type("LTPage", o);
  return *p;
}

// Hands the page to `write`: the kept core page itself when there is one
// (the core converters only read it), else the page rebuilt from its items.
template <class F>
void with_core_page(PyLTPage& page, F&& write) {
  // Copying the shared_ptr into a local keeps the core page alive for the whole write.
  if (std::shared_ptr<const layout::LTPage> core = page.core) {
    write(*core);
  } else {
    // The rebuilt page is a temporary that lives until write returns.
    write(py_ltpage_to_core(page));
  }
}

// Left out or None: no analysis.
std::optional<layout::LAParams> laparams_at(const Bound& a, std::size_t i) {
  // A value that is given goes through laparams_argument and is then checked by checked_laparams
  // before it reaches the core.
  if (!a.has(i)) return std::nullopt;
  return checked_laparams(a.convert(i, laparams_argument));
}

// ---- what the four converters share ---------------------------------------
//
// Their constructors take (rsrcmgr, outfp, codec="utf-8", pageno=1,
// laparams=None, ...): the writer is made over outfp once the arguments the
// core converter takes are converted, and what outfp met in the head's
// writes at construction is raised. Each class has _receive_layout(ltpage)
// and close(), which writes the closing part (if any) and flushes.

// The core converter `build(writer)` makes over a writer on outfp.
template <class Py, class Build>
Ref new_converter(PyTypeObject* type, const Bound& a, Build&& build) {
  // The unique_ptr moves into the core converter, but the PyWriter keeps its heap address. The
  // reference taken here therefore stays valid for raise_failure after the move.
  auto owned = std::make_unique<PyWriter>(Ref::borrow(a.raw(1)));
  PyWriter& writer = *owned;
  Ref obj = make_as<Py>(type, std::forward<Build>(build)(std::move(owned)));
  writer.raise_failure();  // the head met a failing outfp
  return obj;
}

// Text, XML and hOCR: one flag at position 5 besides the shared arguments
// (showpageno or stripcontrol), then imagewriter, which is not used.
template <class Py>
Ref new_flagged_converter(PyTypeObject* type, Args args, const char* name, const char* flag) {
  Bound a = args.bind(name, {"rsrcmgr", "outfp", "codec", "pageno", "laparams", flag, "imagewriter"}, 2);
  std::string codec = a.get<std::string>(2, "utf-8");
  auto pageno = a.get<std::int32_t>(3, 1);
  std::optional<layout::LAParams> laparams = laparams_at(a, 4);
  // Position 5 holds whichever flag name the caller passed, so the same code reads showpageno for
  // TextConverter and stripcontrol for XML and hOCR. It defaults to False.
  bool flag_value = a.get<bool>(5, false);
  // codec and laparams are captured by reference and moved into the core, so this lambda runs
  // once.
  return new_converter<Py>(type, a, [&](std::unique_ptr<interp::ByteWriter> w) {
    return typename Py::Core(std::move(w), std::move(codec), pageno, std::move(laparams), flag_value);
  });
}

template <class Py>
Ref Converter_receive_layout(Py& self, Args args) {
  Bound a = args.bind("_receive_layout", {"ltpage"}, 1);
  // The page is converted before writing_call takes the borrow, so a wrong argument type raises
  // without touching the converter.
  PyLTPage& page = a.convert(0, ltpage_argument);
  return writing_call(self, [&] {
    with_core_page(page, [&](const layout::LTPage& p) { self.converter.receive_layout(p); });
  });
}

template <class Py>
Ref Converter_close(Py& self) {
  return writing_call(self, [&] {
    // flush comes after close so the closing part is among what is flushed to outfp.
    self.converter.close();
    self.converter.flush();
  });
}

constexpr const char* kReceiveDoc = "_receive_layout($self, ltpage)\n--\n\n";
constexpr const char* kCloseDoc = "close($self)\n--\n\n";

// A converter class's name and docstring (its text signature first).
struct ConverterClass {
  const char* name;
  const char* doc;
};

constexpr ConverterClass kTextClass = {
    "_vantrel.TextConverter",
    "TextConverter(rsrcmgr, outfp, codec=\"utf-8\", pageno=1, laparams=None, showpageno=False, "
    "imagewriter=None)\n--\n\nTextConverter for converting layout to text."};
constexpr ConverterClass kXMLClass = {
    "_vantrel.XMLConverter",
    "XMLConverter(rsrcmgr, outfp, codec=\"utf-8\", pageno=1, laparams=None, stripcontrol=False, "
    "imagewriter=None)\n--\n\nXMLConverter for converting layout to XML."};
constexpr ConverterClass kHTMLClass = {
    "_vantrel.HTMLConverter",
    "HTMLConverter(rsrcmgr, outfp, codec=\"utf-8\", pageno=1, laparams=None, scale=1.0, "
    "fontscale=1.0, layoutmode=\"normal\", showpageno=True, pagemargin=50, imagewriter=None, "
    "debug=0, rect_colors=None, text_colors=None)\n--\n\nHTMLConverter for converting layout to HTML."};
constexpr ConverterClass kHOCRClass = {
    "_vantrel.HOCRConverter",
    "HOCRConverter(rsrcmgr, outfp, codec=\"utf-8\", pageno=1, laparams=None, stripcontrol=False, "
    "imagewriter=None)\n--\n\nHOCRConverter for converting layout to hOCR."};

// New is a template argument, so constructor<New> makes a separate C entry point per class. The
// static methods table exists once per Py.
template <class Py, auto New>
ClassSpec converter_spec(const ConverterClass& c) {
  static PyMethodDef methods[] = {method<Converter_receive_layout<Py>>("_receive_layout", kReceiveDoc),
                                  method<Converter_close<Py>>("close", kCloseDoc),
                                  {}};
  return {.name = c.name, .doc = c.doc, .constructor = constructor<New>, .methods = methods};
}

// Only a dict is accepted, and every key and value must convert to a string. A failed conversion
// raises mid-loop and the partial map is dropped. PyDict_Next yields borrowed references, so
// nothing is released here. If two keys convert to the same string, the later one in dict order
// wins.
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

// ---- TextConverter, XMLConverter, HOCRConverter ----------------------------

Ref TextConverter_new(PyTypeObject* type, Args args) {
  return new_flagged_converter<PyTextConverter>(type, args, "TextConverter", "showpageno");
}

Ref XMLConverter_new(PyTypeObject* type, Args args) {
  return new_flagged_converter<PyXMLConverter>(type, args, "XMLConverter", "stripcontrol");
}

Ref HOCRConverter_new(PyTypeObject* type, Args args) {
  return new_flagged_converter<PyHOCRConverter>(type, args, "HOCRConverter", "stripcontrol");
}

// ---- HTMLConverter ----------------------------------------------------------

converter::HTMLConverter make_html(std::unique_ptr<interp::ByteWriter> w, std::string codec, std::int32_t pageno,
                                   std::optional<layout::LAParams> laparams, double scale, double fontscale,
                                   std::int32_t debug) {
  // The options are tested in order. A scale or fontscale more than one epsilon away from 1.0
  // picks with_options, and debug is then not passed at construction. Otherwise debug > 0 picks
  // with_debug. For example, scale=1.5 with debug=1 builds with_options, and the debug colours
  // come only from the setters in HTMLConverter_new.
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
  // laparams is converted after the plain values. The colour maps at positions 12 and 13 are
  // converted only once the converter exists.
  std::optional<layout::LAParams> laparams = laparams_at(a, 4);
  // A failing outfp is the call's first failure: it is raised before a
  // faulty colour map is looked at.
  Ref obj = new_converter<PyHTMLConverter>(type, a, [&](std::unique_ptr<interp::ByteWriter> w) {
    return make_html(std::move(w), std::move(codec), pageno, std::move(laparams), scale, fontscale, debug);
  });
  // The setters apply scale and fontscale again, so both hold whichever constructor make_html
  // chose.
  converter::HTMLConverter& conv = native<PyHTMLConverter>(obj.get()).converter;
  conv.set_layoutmode(std::move(layoutmode));
  conv.set_showpageno(showpageno);
  conv.set_pagemargin(pagemargin);
  conv.set_scale(scale);
  conv.set_fontscale(fontscale);
  // An explicit non-None map wins. debug > 0 supplies the debug colours only when the map is left
  // out or None. With debug 0 and no map, the core keeps its own colours.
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

// ---- TagExtractor -----------------------------------------------------------

Ref TagExtractor_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("TagExtractor", {"rsrcmgr", "outfp", "codec"}, 2);
  std::string codec = a.get<std::string>(2, "utf-8");
  // Unlike the converters, no outfp failure is raised at construction; the PyWriter goes straight
  // into the core.
  return make_as<PyTagExtractor>(type, std::make_unique<PyWriter>(Ref::borrow(a.raw(1))), std::move(codec));
}

Ref TagExtractor_begin_tag(PyTagExtractor& self, Args args) {
  Bound a = args.bind("begin_tag", {"tag", "_props"}, 2);
  // The tag is converted before the borrow is taken. The core call is given nullptr for the
  // properties.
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
  // Reading the page number takes only shared use, unlike the calls that change the extractor.
  SharedUse use(self.borrow);
  return new_uint(self.inner.pageno());
}

Ref TagExtractor_increment_pageno(PyTagExtractor& self) {
  // This changes state but writes nothing to outfp, so it takes exclusive use without
  // writing_call's failure handling.
  ExclusiveUse use(self.borrow);
  self.inner.increment_pageno();
  return none();
}

Ref TagExtractor_close(PyTagExtractor& self) {
  // On the extractor, close only flushes; no closing part is written first.
  return writing_call(self, [&] { self.inner.flush(); });
}

}  // namespace

ClassSpec PyTextConverter::class_spec() { return converter_spec<PyTextConverter, TextConverter_new>(kTextClass); }
ClassSpec PyXMLConverter::class_spec() { return converter_spec<PyXMLConverter, XMLConverter_new>(kXMLClass); }
ClassSpec PyHTMLConverter::class_spec() { return converter_spec<PyHTMLConverter, HTMLConverter_new>(kHTMLClass); }
ClassSpec PyHOCRConverter::class_spec() { return converter_spec<PyHOCRConverter, HOCRConverter_new>(kHOCRClass); }

// Every method here except pageno and increment_pageno goes through writing_call.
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
