// The casting group, in the order __all__ lists it.
#include "binding/casting/casting.h"
#include "binding/groups.h"
#include "binding/py/binding.h"

namespace vantrel::py {

void register_casting_group(PyObject* m) {
  add_function(m, safe_int_def);
  add_function(m, safe_float_def);
  add_function(m, safe_matrix_def);
  add_function(m, safe_rgb_def);
  add_function(m, safe_cmyk_def);
  add_function(m, safe_rect_def);
  add_function(m, safe_rect_list_def);
}

}  // namespace vantrel::py
