#include "layout/py_writer.h"

#include "py/errors.h"

namespace vantrel::py {

namespace {

// Interned method names, made once under the GIL and never freed.
PyObject* name_write() {
  static PyObject* s = PyUnicode_InternFromString("write");
  return s;
}
PyObject* name_flush() {
  static PyObject* s = PyUnicode_InternFromString("flush");
  return s;
}

// Takes the GIL for the scope when the calling thread does not hold it.
class Attach {
 public:
  Attach() noexcept : state_(PyGILState_Ensure()) {}
  ~Attach() { PyGILState_Release(state_); }
  Attach(const Attach&) = delete;
  Attach& operator=(const Attach&) = delete;

 private:
  PyGILState_STATE state_;
};

}  // namespace

void PyWriter::keep_failure() noexcept {
  Ref exc = fetch_exception();
  if (!failure_) failure_ = std::move(exc);
}

bool PyWriter::write_all(std::string_view bytes) {
  if (bytes.empty()) return true;
  // After a failure outfp is left alone for the rest of the call: a full
  // disk or a KeyboardInterrupt must not be followed by further writes.
  if (failure_ || !outfp_) return false;
  Attach attached;
  PyObject* name = name_write();
  if (!name) {
    keep_failure();
    return false;
  }
  PyObject* data = PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
  if (!data) {
    keep_failure();
    return false;
  }
  // outfp is kept alive across the call: the call may drop the converter.
  Ref target = outfp_;
  PyObject* args[] = {target.get(), data};
  PyObject* result = PyObject_VectorcallMethod(name, args, 2, nullptr);
  Py_DECREF(data);
  if (!result) {
    keep_failure();
    return false;
  }
  Py_DECREF(result);  // what write returns is not looked at: the whole slice counts as written
  return true;
}

bool PyWriter::flush() {
  if (failure_ || !outfp_) return false;
  Attach attached;
  PyObject* name = name_flush();
  if (!name) {
    keep_failure();
    return false;
  }
  Ref target = outfp_;
  PyObject* method = PyObject_GetAttr(target.get(), name);
  if (!method) {
    // No flush attribute (or a lookup that failed): there is nothing to flush.
    PyErr_Clear();
    return true;
  }
  PyObject* result = PyObject_CallNoArgs(method);
  Py_DECREF(method);
  if (!result) {
    keep_failure();
    return false;
  }
  Py_DECREF(result);
  return true;
}

void PyWriter::raise_failure() {
  if (!failure_) return;
  restore_exception(std::move(failure_));
  failure_ = Ref();
  throw Error();
}

int PyWriter::traverse(visitproc visit_fn, void* arg) const {
  if (int rc = visit(outfp_, visit_fn, arg)) return rc;
  return visit(failure_, visit_fn, arg);
}

void PyWriter::clear() noexcept {
  outfp_.reset();
  failure_.reset();
}

}  // namespace vantrel::py
