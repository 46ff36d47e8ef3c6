// The image group: ImageWriter.
#include "binding/groups.h"
#include "binding/image/py_image_writer.h"
#include "binding/py/binding.h"

namespace vantrel::py {

void register_image_group(PyObject* m) { add_class<PyImageWriter>(m); }

}  // namespace vantrel::py
