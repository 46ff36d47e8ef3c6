// Test builds only: views into the page pipeline that make its concurrency
// observable without timing.
//
// A gate holds one page run inside the pipeline until
// the test lets it go. While a page is held nothing after it can finish, so
// a test that sees Python code run meanwhile (another thread's bytecode, an
// event-loop callback) has shown that the work let Python run, on any
// machine, however fast or loaded. A gate nobody releases lets the page go
// by itself after its deadline and says so, so a broken mechanism fails the
// test instead of hanging it.
//
// A shared input dropped on a thread of ours that cannot be given a thread
// state shows its release handed over and done later, without timing: the
// hook reports whether the buffer was still held when that thread was done,
// and counts of the hand-overs show the later release.
//
// A document's count of font-data readings shows, on any machine, whether
// fonts naming one stream shared one reading of it.
#include "binding/testing/module_hooks.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "api/page_run.h"
#include "binding/document/inputs.h"
#include "binding/document/py_document.h"
#include "binding/extract/common.h"
#include "binding/py/binding.h"
#include "binding/py/shared_buffer.h"
#include "binding/stream/async_stream.h"
#include "document/font_data_cache.h"
#include "document/page.h"

namespace vantrel::py {

namespace {

enum class GateState { kIdle, kArmed, kHolding, kReleased, kTimedOut };

const char* state_name(GateState s) {
  switch (s) {
    case GateState::kIdle: return "idle";
    case GateState::kArmed: return "armed";
    case GateState::kHolding: return "holding";
    case GateState::kReleased: return "released";
    case GateState::kTimedOut: return "timed out";
  }
  return "idle";
}

struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  GateState state = GateState::kIdle;
  std::uint32_t pageid = 0;  // 0: the first page run, whichever it is
  std::chrono::milliseconds deadline{0};
};

// Never destroyed: a held worker may still be inside the hook at exit.
Gate& gate() {
  static Gate* g = new Gate;
  return *g;
}

void hold_page(const document::PDFPage& page) noexcept {
  Gate& g = gate();
  std::unique_lock lock(g.mutex);
  if (g.state != GateState::kArmed || (g.pageid != 0 && page.pageid != g.pageid)) return;
  g.state = GateState::kHolding;
  g.changed.notify_all();
  if (!g.changed.wait_for(lock, g.deadline, [&] { return g.state != GateState::kHolding; }))
    g.state = GateState::kTimedOut;
  api::set_page_run_hook(nullptr);
  g.changed.notify_all();
}

// Arms the gate for the next run of the page with object number `pageid`
// (any page with 0); `deadline` seconds after it holds that page it lets
// go by itself and reports "timed out".
Ref hold_page_for_tests(PyObject*, Args args) {
  Bound a = args.bind("_hold_page_for_tests", {"pageid", "deadline"}, 0);
  auto pageid = a.get<std::uint32_t>(0, 0);
  double seconds = a.get<double>(1, 30.0);
  Gate& g = gate();
  {
    std::lock_guard lock(g.mutex);
    if (g.state == GateState::kHolding || g.state == GateState::kArmed)
      raise(PyExc_RuntimeError, "the page gate is in use");
    g.state = GateState::kArmed;
    g.pageid = pageid;
    g.deadline = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000.0));
  }
  api::set_page_run_hook(&hold_page);
  return none();
}

Ref page_gate_state_for_tests(PyObject*) {
  Gate& g = gate();
  std::lock_guard lock(g.mutex);
  return new_str(state_name(g.state));
}

// Lets the held page go (or disarms a gate that held nothing) and returns
// the state it found: "holding" when this call released a held page.
Ref release_page_for_tests(PyObject*) {
  Gate& g = gate();
  GateState found;
  {
    std::lock_guard lock(g.mutex);
    found = g.state;
    if (found == GateState::kHolding) {
      g.state = GateState::kReleased;
    } else if (found == GateState::kArmed) {
      g.state = GateState::kIdle;
      api::set_page_run_hook(nullptr);
    }
  }
  g.changed.notify_all();
  return new_str(state_name(found));
}

// The page results an AsyncPageStream holds that no await has taken yet.
Ref async_stream_queued_for_tests(PyObject*, Args args) {
  Bound a = args.bind("_async_stream_queued_for_tests", {"stream"}, 1);
  return new_int(async_stream_queued(a.raw(0)));
}

// How many times the document has read font data (a ToUnicode map, a font
// program's encoding or character map) for its fonts so far.
Ref font_data_readings_for_tests(PyObject*, Args args) {
  Bound a = args.bind("_font_data_readings_for_tests", {"doc"}, 1);
  PyPDFDocument& doc = a.convert(0, document_argument);
  return new_int(doc.inner->font_data().readings());
}

// Shares `data` with the core as a document's input does, then drops the
// core's hold on a thread of ours that has no thread state; then, if given,
// shares `next` the same way. Returns whether `data`'s buffer was still held
// once that thread was done (its release handed over rather than done
// there) and whether it was still held after `next` was shared. No Python
// code runs in between, so the interpreter cannot have drained meanwhile.
Ref drop_input_on_thread_for_tests(PyObject*, Args args) {
  Bound a = args.bind("_drop_input_on_thread_for_tests", {"data", "next"}, 1);
  PyObject* data = a.raw(0);
  Py_ssize_t unshared = Py_REFCNT(data);
  PdfInput input = pdf_input_from_py(data);
  if (input.kind != PdfInput::Kind::Shared) raise(PyExc_TypeError, "data is copied, not shared");
  without_gil([&] {
    std::thread dropper([&] { input.shared = model::SharedBytes(); });
    dropper.join();
  });
  bool held_after_drop = Py_REFCNT(data) != unshared;
  if (a.has(1) && a.raw(1) != Py_None) PdfInput next = pdf_input_from_py(a.raw(1));
  return own(PyTuple_Pack(2, new_bool(held_after_drop).get(), new_bool(Py_REFCNT(data) != unshared).get()));
}

// (handed over, released since) for shared input buffers.
Ref deferred_releases_for_tests(PyObject*) {
  DeferredReleases r = deferred_releases();
  return own(Py_BuildValue("(KK)", static_cast<unsigned long long>(r.deferred),
                           static_cast<unsigned long long>(r.released)));
}

// While set, a thread without a thread state is never given one, on any
// Python version (as on 3.11).
Ref refuse_thread_states_for_tests(PyObject*, Args args) {
  Bound a = args.bind("_refuse_thread_states_for_tests", {"refuse"}, 1);
  detail::refuse_new_thread_states(a.get<bool>(0));
  return none();
}

PyMethodDef g_defs[] = {
    method<hold_page_for_tests>("_hold_page_for_tests", "_hold_page_for_tests(pageid=0, deadline=30.0)\n--\n\n"),
    method<page_gate_state_for_tests>("_page_gate_state_for_tests", "_page_gate_state_for_tests()\n--\n\n"),
    method<release_page_for_tests>("_release_page_for_tests", "_release_page_for_tests()\n--\n\n"),
    method<async_stream_queued_for_tests>("_async_stream_queued_for_tests",
                                          "_async_stream_queued_for_tests(stream)\n--\n\n"),
    method<font_data_readings_for_tests>("_font_data_readings_for_tests",
                                         "_font_data_readings_for_tests(doc)\n--\n\n"),
    method<drop_input_on_thread_for_tests>("_drop_input_on_thread_for_tests",
                                           "_drop_input_on_thread_for_tests(data, next=None)\n--\n\n"),
    method<deferred_releases_for_tests>("_deferred_releases_for_tests", "_deferred_releases_for_tests()\n--\n\n"),
    method<refuse_thread_states_for_tests>("_refuse_thread_states_for_tests",
                                           "_refuse_thread_states_for_tests(refuse)\n--\n\n"),
};

}  // namespace

void add_pipeline_test_hooks(PyObject* m) {
  for (PyMethodDef& def : g_defs) {
    Ref fn = own(PyCFunction_NewEx(&def, m, nullptr));
    check(PyObject_SetAttrString(m, def.ml_name, fn.get()));
  }
}

}  // namespace vantrel::py
