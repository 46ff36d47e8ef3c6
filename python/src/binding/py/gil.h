// The GIL around core work, Python work on threads that do not hold it,
// and the recursion guard of nested conversions.
//
//   auto text = py::without_gil([&] { return core_call(bytes); });  // no Python objects inside!
//
// Rules: touch no Python object while the GIL is released; never wait on a
// C++ mutex while holding the GIL if its owner may need the GIL to finish
// (release the GIL first, or do the Python part outside the mutex).
#pragma once

#include <utility>

#include "binding/py/capi.h"
#include "binding/py/errors.h"

namespace vantrel::py {

// Releases the GIL for its lifetime; re-acquires it also when unwinding.
class ReleaseGil {
 public:
  ReleaseGil() noexcept : state_(PyEval_SaveThread()) {}
  ~ReleaseGil() { PyEval_RestoreThread(state_); }
  ReleaseGil(const ReleaseGil&) = delete;
  ReleaseGil& operator=(const ReleaseGil&) = delete;

 private:
  PyThreadState* state_;
};

template <class F>
decltype(auto) without_gil(F&& f) {
  ReleaseGil released;
  return std::forward<F>(f)();
}

// Whether the interpreter can still run Python code on behalf of a thread
// (false before initialisation and once finalisation has begun).
inline bool interpreter_usable() noexcept {
#if PY_VERSION_HEX >= 0x030D0000
  return Py_IsInitialized() && !Py_IsFinalizing();
#else
  return Py_IsInitialized() && !_Py_IsFinalizing();
#endif
}

namespace detail {
// Bracket an attachment: begin is false once the interpreter is finalising
// or its exit guard has run (then nothing may attach); end must follow a
// true begin.
bool attach_begin() noexcept;
void attach_end() noexcept;

// Takes the GIL for the calling thread. A thread without a thread state
// gets one made for it, which takes memory: false (nothing held) when that
// is not there, where PyGILState_Ensure would end the process. Python 3.11
// ends the process itself when that memory is missing (it uses the state
// before it checks it), so there such a thread is never given one: false.
struct Attachment {
  bool made = false;  // the thread state was made here, and goes at detach
  PyGILState_STATE state{};
};
bool attach(Attachment& a) noexcept;
void detach(const Attachment& a) noexcept;

#ifdef VANTREL_TEST_HOOKS
// Makes attach refuse a thread without a thread state on every version, as
// 3.11 always does.
void refuse_new_thread_states(bool refuse) noexcept;
#endif
}  // namespace detail

// Runs f (which must not throw) with the GIL, from any thread, whether it
// already holds the GIL or not: for Python work (a write to a file object)
// that core code does on the caller's behalf. During finalisation f is not run and false is returned: the caller leaks
// what f would have released, on purpose (attaching then can hang or kill
// the thread). A thread without a thread state is attached to the main
// interpreter, the one that imports the module in practice.
//
// Checking for finalisation alone would leave a window: a thread that saw
// the interpreter usable and then waits for the GIL while the interpreter
// finalises is ended by the interpreter from inside this noexcept frame,
// which aborts the process. The exit guard (install_exit_guard) closes it:
// it runs at interpreter exit before finalisation, refuses new attachments
// and lets those already under way finish first.
//
// A thread of ours without a thread state gets one for the call; when that
// cannot be made safely (the memory for it is not there, or at all on
// Python 3.11), f is not run either and false is returned: running out of
// memory must not end the process. A Python buffer that such a thread drops
// is released through share_buffer's hand-over instead.
template <class F>
bool run_attached(F&& f) noexcept {
  if (!detail::attach_begin()) return false;
  detail::Attachment a;
  if (!detail::attach(a)) {
    detail::attach_end();
    return false;
  }
  std::forward<F>(f)();
  detail::detach(a);
  detail::attach_end();
  return true;
}

// Registers the exit guard of run_attached with the interpreter's atexit
// callbacks (once per process). Throws Error.
void install_exit_guard(PyObject* module);

// Guards a nested conversion against unbounded recursion (RecursionError
// instead of a stack overflow):
//   py::RecursionGuard guard(" while converting a PDF object");
class RecursionGuard {
 public:
  explicit RecursionGuard(const char* where) {
    if (Py_EnterRecursiveCall(where)) throw_error();
  }
  ~RecursionGuard() { Py_LeaveRecursiveCall(); }
  RecursionGuard(const RecursionGuard&) = delete;
  RecursionGuard& operator=(const RecursionGuard&) = delete;
};

}  // namespace vantrel::py
