// How failures travel through the Python layer.
//
// Inside an entry, C++ code reports failure by throwing:
//   - py::Error: a Python exception is already set (a C API call failed, or
//     raise() set one). own() and check() turn C API failures into it.
//   - vantrel::PdfError: a core failure. Entries whose messages carry a prefix
//     wrap the core call in with_prefix("Failed to parse PDF: ", ...); an
//     unwrapped one reaches Python as ValueError with the core's text.
//   - std::bad_alloc, and a PdfError of kind OutOfMemory (memory that ran
//     out on a worker), become MemoryError; anything else is an internal fault.
// The noexcept trampolines of py/entry.h do the translation at the boundary.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "binding/py/ref.h"

namespace vantrel::py {

// A Python exception is set; unwinding carries the failure to the boundary.
class Error final : public std::exception {
 public:
  const char* what() const noexcept override { return "a Python exception is set"; }
};

// Throws Error for the exception that a failed C API call left set.
[[noreturn]] void throw_error();

// Sets `type` with the UTF-8 message and throws Error.
[[noreturn]] void raise(PyObject* type, const char* message);
[[noreturn]] void raise(PyObject* type, const std::string& message);

// Takes a new reference returned by a C API call; null means failure.
inline Ref own(PyObject* new_ref) {
  if (!new_ref) throw_error();
  return Ref::steal(new_ref);
}

// For C API calls that return -1 on failure.
inline void check(int rc) {
  if (rc < 0) throw_error();
}

// Raises `type` (ValueError unless told otherwise) with prefix + the core
// error's display text.
[[noreturn]] void raise_core_error(std::string_view prefix, const PdfError& e,
                                   PyObject* type = PyExc_ValueError);

// Runs f; a PdfError escaping it becomes ValueError "<prefix><core text>".
template <class F>
decltype(auto) with_prefix(std::string_view prefix, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const PdfError& e) {
    raise_core_error(prefix, e);
  }
}

// The class of internal faults ("_vantrel.InternalFault", derived directly
// from BaseException so that `except Exception` does not swallow a bug).
// Made on first use; borrowed; null with an exception set if it cannot be.
PyObject* internal_fault_type();

// Raises the internal fault for a state the code treats as impossible.
[[noreturn]] void raise_internal_fault(const std::string& message);

// The pending exception, normalised, with its traceback attached; clears it.
// Empty when none is set.
Ref fetch_exception();
// Sets `exc` (an exception instance) as the pending exception.
void restore_exception(Ref exc);

// Inside a catch block: sets the Python exception for the exception being
// handled. May itself throw (e.g. out of memory while building a message);
// the trampolines turn that into abort_at_boundary().
void set_error_from_current_exception();

// The last resort when a failure cannot be turned into a Python exception:
// writes "uncaught panic at ffi boundary" to stderr and aborts.
[[noreturn]] void abort_at_boundary() noexcept;

// Claims the calling thread's thread-local storage (the C++ runtime's, see
// api::claim_thread_storage) on the thread's first call in, as our own
// threads claim theirs when they start: set up later, on first use (a
// first throw, say), a failed allocation there aborts the process. False when the memory is not there. After the first success it
// costs a read of a thread-specific key. Each module defines it: _vantrel
// through the core (module.cpp), the test-hook module as a no-op.
bool claim_thread() noexcept;

}  // namespace vantrel::py
