#include "binding/image/py_image_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "binding/document/py_document.h"
#include "binding/document/py_stream.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

Ref ImageWriter_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("ImageWriter", {"output_dir"}, 1);
  std::string outdir = a.get<std::string>(0);
  return with_prefix("Failed to create ImageWriter: ", [&] { return make_as<PyImageWriter>(type, std::move(outdir)); });
}

// The core writer names every file from the image's name with anything but
// ASCII letters and digits replaced, so no name reaches outside the output
// directory.
Ref export_image(PyImageWriter& self, Args args) {
  Bound a = args.bind("export_image", {"name", "stream", "srcsize", "bits", "colorspace"}, 2);
  const std::string name = a.get<std::string>(0);
  const PyPDFStream& stream = a.convert(1, [](PyObject* o) -> const PyPDFStream& {
    const PyPDFStream* s = cast<PyPDFStream>(o);
    if (!s) raise_wrong_type("PDFStream", o);
    return *s;
  });
  Ref keep = Ref::borrow(a.raw(1));  // the stream outlives the export
  const auto srcsize = a.get<std::optional<std::array<std::int32_t, 2>>>(2, std::nullopt);
  const auto bits = a.get<std::int32_t>(3, 8);
  const auto colorspace = a.get<std::optional<std::vector<std::string>>>(4, std::nullopt);

  std::optional<std::int32_t> width, height;
  if (srcsize) {
    width = (*srcsize)[0];
    height = (*srcsize)[1];
  }
  // A stream read from a document follows its references (an indirect
  // colour space, a lookup table or an ICC profile) through that document,
  // which the stream holds for the call; the writer keeps no hold on it.
  std::shared_ptr<const model::ValueResolver> resolver;
  if (const PyPDFDocument* doc = stream.doc ? cast<PyPDFDocument>(stream.doc.get()) : nullptr) resolver = doc->inner;
  static const std::vector<std::string> kNoNames;
  // The export runs no Python code, and keeps the GIL: the mutex is never
  // waited for while another thread needs the GIL to let it go.
  std::lock_guard<std::mutex> lock(self.mutex);
  if (self.poisoned) raise(PyExc_RuntimeError, "ImageWriter mutex poisoned");
  std::string filename;
  try {
    filename = with_prefix("Failed to export image: ", [&] {
      struct Lent {
        image::ImageWriter& writer;
        ~Lent() { writer.set_resolver(nullptr); }
      } lent{self.inner};
      self.inner.set_resolver(std::move(resolver));
      return self.inner.export_image(name, stream.stream, width, height, bits, colorspace ? *colorspace : kNoNames);
    });
  } catch (const Error&) {
    throw;
  } catch (...) {
    // Not a failure the export reports: its state is no longer trusted.
    self.poisoned = true;
    throw;
  }
  return new_str(filename);
}

}  // namespace

ClassSpec PyImageWriter::class_spec() {
  static PyMethodDef methods[] = {
      method<export_image>("export_image",
                           "export_image($self, name, stream, srcsize=None, bits=8, colorspace=None)\n--\n\n"),
      {}};
  return {.name = "_vantrel.ImageWriter",
          .doc = "ImageWriter(output_dir)\n--\n\n",
          .constructor = constructor<ImageWriter_new>,
          .methods = methods};
}

}  // namespace vantrel::py
