// The converter classes: TextConverter, XMLConverter, HTMLConverter and
// HOCRConverter write LTPage objects through the core converters into a
// Python file object; TagExtractor writes marked-content tags. Each holds
// one core object whose writer is a PyWriter over the caller's `outfp`.
//
// Every method that writes holds its object exclusively for the whole call
// (a call from inside outfp.write meets "Already borrowed"), and raises the
// first exception that outfp raised during the call once the core is done.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "converter/hocr_converter.h"
#include "converter/html_converter.h"
#include "converter/text_converter.h"
#include "converter/xml_converter.h"
#include "interp/tag_extractor.h"
#include "binding/layout/py_writer.h"
#include "binding/py/borrow.h"
#include "binding/py/classes.h"

namespace vantrel::py {

// What each converter binding shares: the core object, exclusive use, and
// the garbage collector's view of outfp (owned by the core object's writer).
template <class C>
struct PyConverterBase {
  using Core = C;
  Core converter;
  BorrowFlag borrow;

  explicit PyConverterBase(Core c) : converter(std::move(c)) {}
  PyWriter& writer() const noexcept { return static_cast<PyWriter&>(converter.writer()); }
  int traverse(visitproc visit_fn, void* arg) const { return writer().traverse(visit_fn, arg); }
  void clear() noexcept { writer().clear(); }
};

struct PyTextConverter : PyConverterBase<converter::TextConverter> {
  using PyConverterBase::PyConverterBase;
  static ClassSpec class_spec();
};
struct PyXMLConverter : PyConverterBase<converter::XMLConverter> {
  using PyConverterBase::PyConverterBase;
  static ClassSpec class_spec();
};
struct PyHTMLConverter : PyConverterBase<converter::HTMLConverter> {
  using PyConverterBase::PyConverterBase;
  static ClassSpec class_spec();
};
struct PyHOCRConverter : PyConverterBase<converter::HOCRConverter> {
  using PyConverterBase::PyConverterBase;
  static ClassSpec class_spec();
};

struct PyTagExtractor {
  interp::TagExtractor inner;
  BorrowFlag borrow;

  PyTagExtractor(std::unique_ptr<interp::ByteWriter> outfp, std::string codec)
      : inner(std::move(outfp), std::move(codec)) {}
  PyWriter& writer() noexcept { return static_cast<PyWriter&>(inner.writer()); }
  int traverse(visitproc visit_fn, void* arg) const {
    return const_cast<PyTagExtractor*>(this)->writer().traverse(visit_fn, arg);
  }
  void clear() noexcept { writer().clear(); }
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
