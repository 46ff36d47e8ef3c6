#include "binding/layout/py_writer.h"

#include "binding/module_state.h"
#include "binding/py/errors.h"
#include "binding/py/gil.h"

namespace vantrel::py {

void PyWriter::keep_failure() noexcept {
  Ref exc = fetch_exception();
  if (!failure_) failure_ = std::move(exc);
}

bool PyWriter::write_all(std::string_view bytes) {
  if (bytes.empty()) return true;
  // After a failure outfp is left alone for the rest of the call: a full
  // disk or a KeyboardInterrupt must not be followed by further writes.
  if (failure_ || !outfp_) return false;
  bool ok = false;
  // A finalising interpreter runs nothing: the write counts as failed.
  run_attached([&]() noexcept { ok = write_attached(bytes); });
  return ok;
}

bool PyWriter::write_attached(std::string_view bytes) noexcept {
  PyObject* name = interned(Name::kWrite);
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
  bool ok = false;
  run_attached([&]() noexcept { ok = flush_attached(); });
  return ok;
}

bool PyWriter::flush_attached() noexcept {
  PyObject* name = interned(Name::kFlush);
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
