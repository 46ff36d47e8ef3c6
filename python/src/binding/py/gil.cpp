#include "binding/py/gil.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>

#include "binding/py/ref.h"

namespace vantrel::py {

namespace {

// Never destroyed: detached threads may attach while static destructors run.
struct AttachState {
  std::mutex mutex;
  std::condition_variable idle;
  std::size_t in_flight = 0;
  bool closed = false;
};

// Made in static storage rather than on the heap: it is first needed in a
// noexcept frame (a thread of ours releasing a buffer), where a failed
// allocation would end the process.
AttachState& attach_state() noexcept {
  alignas(AttachState) static unsigned char storage[sizeof(AttachState)];
  static AttachState* const state = new (storage) AttachState;
  return *state;
}

// The atexit callback (GIL held): no new attachment from now on; those under
// way get the GIL while this waits without it, finish and leave.
PyObject* exit_guard(PyObject*, PyObject*) noexcept {
  AttachState& s = attach_state();
  bool wait = false;
  {
    std::lock_guard lock(s.mutex);
    s.closed = true;
    wait = s.in_flight > 0;
  }
  if (wait) {
    Py_BEGIN_ALLOW_THREADS
    {
      std::unique_lock lock(s.mutex);
      s.idle.wait(lock, [&] { return s.in_flight == 0; });
    }
    Py_END_ALLOW_THREADS
  }
  Py_RETURN_NONE;
}

PyMethodDef exit_guard_def = {"_attach_exit_guard", exit_guard, METH_NOARGS, nullptr};

}  // namespace

namespace detail {

bool attach_begin() noexcept {
  if (!interpreter_usable()) return false;
  AttachState& s = attach_state();
  std::lock_guard lock(s.mutex);
  if (s.closed) return false;
  ++s.in_flight;
  return true;
}

#ifdef VANTREL_TEST_HOOKS
namespace {
std::atomic<bool> g_refuse_new_states{false};
}  // namespace

void refuse_new_thread_states(bool refuse) noexcept { g_refuse_new_states.store(refuse); }
#endif

bool attach(Attachment& a) noexcept {
  if (PyGILState_GetThisThreadState() != nullptr) {
    // The thread's own state: taking the GIL with it allocates nothing.
    a.made = false;
    a.state = PyGILState_Ensure();
    return true;
  }
#if PY_VERSION_HEX < 0x030C0000
  // 3.11's PyThreadState_New uses the new state before checking that it
  // was allocated, so the NULL it would report is never returned.
  return false;
#else
#ifdef VANTREL_TEST_HOOKS
  if (g_refuse_new_states.load()) return false;
#endif
  // What PyGILState_Ensure does for a new thread, with its failure handled:
  // the state is bound to the thread as the one PyGILState calls find, and
  // they never delete it.
  PyThreadState* t = PyThreadState_New(PyInterpreterState_Main());
  if (t == nullptr) return false;
  PyEval_RestoreThread(t);
  a.made = true;
  return true;
#endif
}

void detach(const Attachment& a) noexcept {
  if (!a.made) {
    PyGILState_Release(a.state);
    return;
  }
  PyThreadState_Clear(PyThreadState_Get());
  PyThreadState_DeleteCurrent();  // and lets the GIL go
}

void attach_end() noexcept {
  AttachState& s = attach_state();
  bool last = false;
  {
    std::lock_guard lock(s.mutex);
    last = --s.in_flight == 0;
  }
  if (last) s.idle.notify_all();
}

}  // namespace detail

void install_exit_guard(PyObject* module) {
  static bool installed = false;
  if (installed) return;
  (void)module;
  Ref fn = own(PyCFunction_NewEx(&exit_guard_def, nullptr, nullptr));
  Ref atexit = own(PyImport_ImportModule("atexit"));
  own(PyObject_CallMethod(atexit.get(), "register", "O", fn.get()));
  installed = true;
}

}  // namespace vantrel::py
