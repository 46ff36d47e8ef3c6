// ImageWriter for Python: the core image writer behind a mutex, so that
// Python threads may share one writer.
#pragma once

#include <mutex>
#include <string>

#include "image/image_writer.h"
#include "binding/py/classes.h"

namespace vantrel::py {

struct PyImageWriter {
  std::mutex mutex;
  image::ImageWriter inner;  // guarded by mutex
  bool poisoned = false;     // an export failed abnormally; guarded by mutex

  explicit PyImageWriter(std::string outdir) : inner(std::move(outdir)) {}
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
