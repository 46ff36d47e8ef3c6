// The utilities group, in the order __all__ lists it.
#include "binding/groups.h"
#include "binding/py/binding.h"
#include "binding/utils/functions.h"
#include "binding/utils/py_plane.h"

namespace vantrel::py {

// Nine functions first, then the Plane class; reordering these calls reorders the names the module
// gets.
void register_utils_group(PyObject* m) {
  add_function(m, mult_matrix_def);
  add_function(m, translate_matrix_def);
  add_function(m, apply_matrix_pt_def);
  add_function(m, apply_matrix_rect_def);
  add_function(m, format_int_alpha_def);
  add_function(m, format_int_roman_def);
  add_function(m, shorten_str_def);
  add_function(m, reorder_text_for_output_def);
  add_function(m, unpad_aes_def);
  // PyPlane is the only class this group adds.
  add_class<PyPlane>(m);
}

}  // namespace vantrel::py
