// The parameters group: LAParams. (Table settings are arguments only.)
#include "groups.h"
#include "params/py_laparams.h"
#include "py/binding.h"

namespace vantrel::py {

void register_params_group(PyObject* m) { add_class<PyLAParams>(m); }

}  // namespace vantrel::py
