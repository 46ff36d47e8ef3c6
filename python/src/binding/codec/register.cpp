// The codec group, in the order __all__ lists it.
#include "binding/codec/py_codec.h"
#include "binding/groups.h"
#include "binding/py/binding.h"

namespace vantrel::py {

void register_codec_group(PyObject* m) {
  add_function(m, ascii85decode_def);
  add_function(m, asciihexdecode_def);
  add_function(m, lzwdecode_def);
  add_function(m, lzwdecode_with_earlychange_def);
  add_function(m, rldecode_def);
  add_class<PyArcfour>(m);
  add_class<PyCCITTG4Parser>(m);
  add_class<PyCCITTFaxDecoder>(m);
}

}  // namespace vantrel::py
