// The image group: ImageWriter.
#include "groups.h"
#include "image/py_image_writer.h"
#include "py/binding.h"

namespace vantrel::py {

void register_image_group(PyObject* m) { add_class<PyImageWriter>(m); }

}  // namespace vantrel::py
