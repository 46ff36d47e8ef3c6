/*
 * Turns failures into Python exceptions. The raising helpers set an exception and then throw
 * Error, and core errors gain a prefix or become MemoryError. The internal fault class is created
 * lazily, and fetch and restore move the pending exception out and back in through the
 * interpreter's API for its version. At the entry boundary, set_error_from_current_exception maps
 * the C++ exception being handled, and abort_at_boundary ends the process when even that cannot be
 * done.
 */
#include "binding/py/errors.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace vantrel::py {

namespace {

constexpr const char* kNoErrorSet = "attempted to fetch exception but none was set";

// Written under the GIL only; never released (the class lives as long as the
// process, like the module).
PyObject* g_internal_fault = nullptr;

void set_internal_fault(const char* message) {
  PyObject* type = internal_fault_type();
  // If the class cannot be created, the exception from that attempt stays set and reaches Python
  // in place of this message.
  if (type) PyErr_SetString(type, message);
}

}  // namespace

void throw_error() {
  // Error must always arrive with an exception set, or the entry would return null with none.
  if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, kNoErrorSet);
  throw Error{};
}

void raise(PyObject* type, const char* message) {
  PyErr_SetString(type, message);
  throw Error{};
}

void raise(PyObject* type, const std::string& message) { raise(type, message.c_str()); }

void raise_core_error(std::string_view prefix, const PdfError& e, PyObject* type) {
  // Out of memory skips building a message and raises a plain MemoryError.
  if (e.kind() == ErrorKind::OutOfMemory) {
    PyErr_NoMemory();
    throw Error{};
  }
  std::string message;
  message.reserve(prefix.size() + e.display().size());
  // For the prefix "Failed to parse PDF: ", the message becomes that prefix followed directly by
  // the core's display text.
  message.append(prefix).append(e.display());
  raise(type, message);
}

PyObject* internal_fault_type() {
  if (!g_internal_fault) {
    PyObject* type = PyErr_NewExceptionWithDoc(
        "_vantrel.InternalFault",
        "An internal fault of vantrel: a state its code treats as impossible.",
        PyExc_BaseException, nullptr);
    if (!type) return nullptr;
    // Creating the class runs Python code, so another thread may have won.
    if (g_internal_fault) {
      Py_DECREF(type);
    } else {
      g_internal_fault = type;
    }
  }
  return g_internal_fault;
}

void raise_internal_fault(const std::string& message) {
  set_internal_fault(message.c_str());
  throw Error{};
}

Ref fetch_exception() {
#if PY_VERSION_HEX >= 0x030C0000
  return Ref::steal(PyErr_GetRaisedException());
#else
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  if (!type) return {};
  // Normalising turns the value into an exception instance; only that instance is returned, with
  // the traceback attached to it and the type dropped.
  PyErr_NormalizeException(&type, &value, &tb);
  if (tb && value) PyException_SetTraceback(value, tb);
  Py_XDECREF(type);
  Py_XDECREF(tb);
  return Ref::steal(value);
#endif
}

void restore_exception(Ref exc) {
#if PY_VERSION_HEX >= 0x030C0000
  PyErr_SetRaisedException(exc.release());
#else
  PyObject* value = exc.release();
  PyObject* type = Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(value)));
  // The type comes from the instance itself; PyErr_Restore steals the new traceback reference that
  // PyException_GetTraceback returns.
  PyErr_Restore(type, value, PyException_GetTraceback(value));
#endif
}

void set_error_from_current_exception() {
  try {
    // Rethrowing dispatches on the type of the exception being handled, so this must run inside a
    // catch block.
    throw;
  } catch (const Error&) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, kNoErrorSet);
  } catch (const PdfError& e) {
    if (e.kind() == ErrorKind::OutOfMemory) {
      PyErr_NoMemory();
    } else {
      // A PdfError outside with_prefix uses what() rather than display().
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    set_internal_fault(e.what());
  } catch (...) {
    set_internal_fault("unknown C++ exception");
  }
}

void abort_at_boundary() noexcept {
  std::fputs("vantrel: uncaught panic at ffi boundary\n", stderr);
  // Flushed explicitly because abort does not flush open streams.
  std::fflush(stderr);
  std::abort();
}

}  // namespace vantrel::py
