// The parameters group: LAParams. (Table settings are arguments only.)
#include "binding/groups.h"
#include "binding/params/py_laparams.h"
#include "binding/py/binding.h"

namespace vantrel::py {

void register_params_group(PyObject* m) { add_class<PyLAParams>(m); }

}  // namespace vantrel::py
