// The entry point that the interpreter calls on `import _vantrel`.
//
// The module is made once per process and refused to any interpreter but
// the first: the core and the binding types keep process-wide state (type
// objects, interning tables) that cannot be shared between interpreters.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "api/thread_storage.h"
#include "binding/groups.h"
#include "binding/module_state.h"
#include "binding/py/gil.h"
#include "binding/py/capi.h"
#include "binding/py/convert.h"
#include "binding/py/entry.h"
#include "binding/py/errors.h"
#include "binding/py/module_add.h"
#ifdef VANTREL_TEST_HOOKS
#include "binding/testing/module_hooks.h"
#endif

namespace vantrel::py {

namespace {

constexpr const char* kVersion = "1.1.0";
// The C API version the module is created against.
constexpr int kApiVersion = 1013;

PyModuleDef g_definition = {
    PyModuleDef_HEAD_INIT,
    "_vantrel",
    "Python module for vantrel PDF library.",
    0,  // no per-module state; single-phase initialisation
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The interpreter that imported first; -1 until one has.
std::atomic<std::int64_t> g_interpreter{-1};

// Held while the module is made and kept in the module state (at most once).
std::mutex g_fill;
std::atomic<std::thread::id> g_filler{};

// Registrations in their fixed order; the first failure ends the import.
void initialize(PyObject* m) {
  // Worker threads that outlive a call drop Python buffers; at exit they
  // must finish that before the interpreter finalises.
  install_exit_guard(m);
  init_module_state();
  add(m, "__version__", new_str(kVersion));
  register_params_group(m);
  register_casting_group(m);
  register_codec_group(m);
  register_document_group(m);
  register_font_group(m);
  register_image_group(m);
  register_layout_group(m);
  register_stream_group(m);
  register_extract_group(m);
  register_utils_group(m);
#ifdef VANTREL_TEST_HOOKS
  add_converter_test_hooks(m);
  add_layout_test_hook(m);
  add_pipeline_test_hooks(m);
#endif
}

// Holds g_fill. The filling thread runs Python code (the registrations) and
// may let the GIL go meanwhile, so a thread that has to wait for it waits
// without the GIL. Re-entry from the filling thread itself is refused
// rather than deadlocking.
class FillLock {
 public:
  FillLock() {
    if (g_filler.load() == std::this_thread::get_id())
      raise(PyExc_ImportError, "_vantrel is imported again while it is being initialised");
    if (!g_fill.try_lock()) {
      Py_BEGIN_ALLOW_THREADS
      g_fill.lock();
      Py_END_ALLOW_THREADS
    }
    g_filler.store(std::this_thread::get_id());
  }
  ~FillLock() {
    g_filler.store(std::thread::id{});
    g_fill.unlock();
  }
  FillLock(const FillLock&) = delete;
  FillLock& operator=(const FillLock&) = delete;
};

Ref import_module() {
  // The import machinery holds the GIL for this thread for the whole call.
  std::int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (id == -1) throw_error();

  std::int64_t first = -1;
  if (!g_interpreter.compare_exchange_strong(first, id) && first != id)
    raise(PyExc_ImportError,
          "_vantrel does not support sub-interpreters: it is already loaded in another interpreter of this "
          "process");

  FillLock lock;
  ModuleState& state = module_state();
  if (state.module) return Ref::borrow(state.module);

  Ref m = own(PyModule_Create2(&g_definition, kApiVersion));
#ifdef Py_GIL_DISABLED
  check(PyUnstable_Module_SetGIL(m.get(), Py_MOD_GIL_USED));
#endif
  initialize(m.get());
  state.module = Ref(m).release();
  return m;
}

}  // namespace

bool claim_thread() noexcept { return api::claim_thread_storage_once(); }

}  // namespace vantrel::py

PyMODINIT_FUNC PyInit__vantrel(void) {
  // The importing thread is usually the one that calls in: guard claims its
  // storage now, while memory is plentiful, as the pipelines' threads do.
  // Being the process's first claim, it leaves the runtime's block to the C
  // library's own first use (see api::claim_thread_storage).
  return vantrel::py::guard([] { return vantrel::py::import_module(); });
}
