// The asynchronous page stream over asyncio.
//
// A forwarding thread (no GIL, no Python object) pulls pages from the core
// page stream and sends them into a bounded channel; it wakes the event
// loop through a LoopWakeup descriptor that the loop watches with
// add_reader, and only while some await is waiting for a page. Everything
// else runs on the loop's thread with the GIL: the awaits, the FIFO line of
// waiters, the conversion of a page into its Python object.
//
// An await never takes a page before it is resumed. A waiter is only woken
// (its signal future resolved), and takes the page when its coroutine runs
// again; a waiter that is cancelled in between gives its turn to the next
// one in line, so a page is neither lost nor handed out twice.
#include "binding/stream/async_stream.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "api/channel.h"
#include "api/high_level.h"
#include "api/ordered_stream.h"
#include "api/page_stream.h"
#include "api/worker_pool.h"
#include "binding/document/inputs.h"
#include "binding/document/py_document.h"
#include "binding/extract/common.h"
#include "binding/layout/to_python.h"
#include "binding/module_state.h"
#include "binding/py/binding.h"
#include "binding/stream/loop_wakeup.h"

namespace vantrel::py {

namespace {

using PageResult = api::PageResult<layout::LTPage>;

// Page results waiting between the forwarding thread and the loop before
// the forwarding thread blocks (and, behind it, the core stream's workers).
constexpr std::size_t kAsyncChannelCapacity = 50;

// The running loop of this thread; RuntimeError "no running event loop"
// (asyncio's own) without one.
Ref running_loop() { return own(PyObject_CallNoArgs(imported(Import::kGetRunningLoop))); }

Ref call_method(PyObject* obj, Name name) { return own(PyObject_CallMethodNoArgs(obj, interned(name))); }
Ref call_method(PyObject* obj, Name name, PyObject* arg) {
  return own(PyObject_CallMethodOneArg(obj, interned(name), arg));
}

Ref resolved_future(PyObject* loop, PyObject* value) {
  Ref future = call_method(loop, Name::kCreateFuture);
  call_method(future.get(), Name::kSetResult, value);
  return future;
}

bool future_done(const Ref& future) {
  if (!future) return true;
  Ref r = call_method(future.get(), Name::kDone);
  return PyObject_IsTrue(r.get()) == 1;
}

[[noreturn]] void raise_stop_async_iteration() {
  PyErr_SetNone(PyExc_StopAsyncIteration);
  throw Error{};
}

// ---------------------------------------------------------------------------
// The forwarding thread.

struct Forwarder {
  api::PageStream stream;
  std::shared_ptr<std::atomic<bool>> cancel;
  api::Sender<PageResult> tx;
  std::shared_ptr<LoopWakeup> wakeup;

  void run() noexcept {
    try {
      while (std::optional<PageResult> r = stream.next()) {
        if (cancel->load(std::memory_order_relaxed)) break;
        const bool error = std::holds_alternative<PdfError>(*r);
        if (!tx.send(std::move(*r))) break;
        wakeup->notify();
        if (error) break;
      }
    } catch (...) {
      // Never a quiet end: a fault here (running out of memory, in the core
      // stream or in a send) reaches the consumer as an error, sent in a
      // way that needs no memory.
      if (!cancel->load(std::memory_order_relaxed)) tx.send_last(PageResult(api::current_exception_as_error()));
    }
    // Dropping the core stream stops its workers; dropping the sender lets
    // the loop see the end once it has taken what is left.
    { api::PageStream gone = std::move(stream); }
    tx.reset();
    wakeup->notify();
  }
};

// ---------------------------------------------------------------------------
// Binding types.

struct PyPageAwait;

// One await in line for a page.
struct Waiter {
  PyPageAwait* owner;
  Ref signal;  // a future of the stream's loop, resolved when it is this waiter's turn
  bool woken = false;
};

struct PyAsyncPageStream {
  // Results from the forwarding thread; closing it fails the thread's send.
  api::Receiver<PageResult> rx;
  // Stop request to the forwarding thread.
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<LoopWakeup> wakeup;
  BorrowFlag borrow;

  // Loop side; GIL held.
  bool done = false;   // the end was seen, an error delivered, or closed
  bool ended = false;  // the channel reported that the forwarding thread is gone
  Ref loop;            // bound on the first __anext__
  Ref reader;          // the callback while it is registered with add_reader
  int reader_fd = -1;
  std::deque<PageResult> ready;  // taken from the channel for woken waiters
  std::deque<Waiter> waiters;    // first in, first out

  PyAsyncPageStream(api::Receiver<PageResult> r, std::shared_ptr<std::atomic<bool>> c,
                    std::shared_ptr<LoopWakeup> w)
      : rx(std::move(r)), cancel(std::move(c)), wakeup(std::move(w)) {}
  ~PyAsyncPageStream() { wakeup->close(); }

  int traverse(visitproc visit_fn, void* arg) const {
    if (int r = visit(loop, visit_fn, arg)) return r;
    if (int r = visit(reader, visit_fn, arg)) return r;
    for (const Waiter& w : waiters)
      if (int r = visit(w.signal, visit_fn, arg)) return r;
    return 0;
  }
  void clear() {
    loop.reset();
    reader.reset();
    for (Waiter& w : waiters) w.signal.reset();
  }

  static ClassSpec class_spec();
};

// The awaitable of one __anext__: an iterator that yields its waiter's
// signal future to the task until it may take a page.
struct PyPageAwait {
  enum class State { Fresh, Waiting, Finished };

  Ref stream;  // the AsyncPageStream
  Ref signal;
  State state = State::Fresh;

  explicit PyPageAwait(Ref s) : stream(std::move(s)) {}
  ~PyPageAwait();

  int traverse(visitproc visit_fn, void* arg) const {
    if (int r = visit(stream, visit_fn, arg)) return r;
    return visit(signal, visit_fn, arg);
  }
  void clear();

  static ClassSpec class_spec();
};

// ---------------------------------------------------------------------------
// The loop side.

Ref stream_readable(PyObject* self);
PyMethodDef readable_def = method<stream_readable>("_readable", nullptr);

void register_reader(PyObject* obj, PyAsyncPageStream& s) {
  if (s.reader) return;
  const int fd = s.wakeup->open();
  if (fd < 0) {
    PyErr_SetFromErrno(PyExc_OSError);
    throw Error{};
  }
  Ref callback = own(PyCFunction_New(&readable_def, obj));
  Ref fd_obj = new_int(fd);
  own(PyObject_CallMethodObjArgs(s.loop.get(), interned(Name::kAddReader), fd_obj.get(), callback.get(),
                                 nullptr));
  s.reader = std::move(callback);
  s.reader_fd = fd;
}

void unregister_reader(PyAsyncPageStream& s) {
  if (!s.reader) return;
  Ref callback = std::move(s.reader);
  if (!s.loop) return;
  Ref fd_obj = new_int(s.reader_fd);
  call_method(s.loop.get(), Name::kRemoveReader, fd_obj.get());
}

// Resolves the signal of the first waiter not woken yet whose await is still
// pending; false when there is none. Re-scans after every Python call.
bool wake_next(PyAsyncPageStream& s) {
  for (std::size_t i = 0; i < s.waiters.size(); ++i) {
    if (s.waiters[i].woken) continue;
    Ref signal = s.waiters[i].signal;
    if (future_done(signal)) continue;  // cancelled: its await gives up when resumed
    for (Waiter& w : s.waiters)
      if (w.signal.get() == signal.get()) w.woken = true;
    call_method(signal.get(), Name::kSetResult, Py_None);
    return true;
  }
  return false;
}

// The iteration is over: the forwarding thread is told to stop and its
// blocked send fails, every waiter is woken to see the end, the descriptor
// is unwatched and closed.
void finish(PyAsyncPageStream& s) {
  s.done = true;
  s.cancel->store(true, std::memory_order_relaxed);
  s.rx.close();
  s.ready.clear();
  if (s.loop) {
    while (wake_next(s)) {
    }
    unregister_reader(s);
  }
  s.wakeup->close();
}

std::size_t woken_count(const PyAsyncPageStream& s) {
  std::size_t n = 0;
  for (const Waiter& w : s.waiters) n += w.woken ? 1 : 0;
  return n;
}

bool has_unwoken(PyAsyncPageStream& s) {
  for (std::size_t i = 0; i < s.waiters.size(); ++i)
    if (!s.waiters[i].woken && !future_done(s.waiters[i].signal)) return true;
  return false;
}

// Wakes waiters in line while results (or the end) are there for them;
// watches the descriptor while one is left waiting, and only then.
void pump(PyObject* obj, PyAsyncPageStream& s) {
  if (!s.loop) return;
  for (;;) {
    if (s.done) {
      finish(s);
      return;
    }
    if (!has_unwoken(s)) {
      unregister_reader(s);
      return;
    }
    if (!s.ended && woken_count(s) >= s.ready.size()) {
      std::optional<PageResult> r;
      auto poll = s.rx.try_recv(r);
      if (poll == api::Receiver<PageResult>::Poll::Empty) {
        // Armed before looking again, so a result sent in between wakes us.
        s.wakeup->arm();
        poll = s.rx.try_recv(r);
      }
      if (poll == api::Receiver<PageResult>::Poll::Value) {
        s.ready.push_back(std::move(*r));
        continue;
      }
      if (poll == api::Receiver<PageResult>::Poll::Disconnected) {
        s.ended = true;
        continue;
      }
      register_reader(obj, s);
      return;
    }
    wake_next(s);
  }
}

Ref stream_readable(PyObject* self) {
  PyAsyncPageStream& s = native<PyAsyncPageStream>(self);
  s.wakeup->drain();
  pump(self, s);
  return Ref::borrow(Py_None);
}

// Hands out the next result: a page object, or raises (the core error once,
// then the end).
Ref take(PyAsyncPageStream& s) {
  if (s.done) raise_stop_async_iteration();
  if (!s.ready.empty()) {
    PageResult r = std::move(s.ready.front());
    s.ready.pop_front();
    if (PdfError* e = std::get_if<PdfError>(&r)) {
      PdfError error = std::move(*e);
      finish(s);
      raise_core_error("Failed to extract pages: ", error);
    }
    return ltpage_to_py(std::move(std::get<layout::LTPage>(r)));
  }
  finish(s);
  raise_stop_async_iteration();
}

void remove_waiter(PyAsyncPageStream& s, const PyPageAwait* owner) {
  for (auto it = s.waiters.begin(); it != s.waiters.end(); ++it) {
    if (it->owner == owner) {
      s.waiters.erase(it);
      return;
    }
  }
}

// A waiting await gives up its place (and its turn, if it was woken).
void leave(PyPageAwait& a) {
  if (a.state != PyPageAwait::State::Waiting) return;
  a.state = PyPageAwait::State::Finished;
  Ref signal = std::move(a.signal);
  if (!a.stream) return;
  PyAsyncPageStream& s = native<PyAsyncPageStream>(a.stream.get());
  remove_waiter(s, &a);
  pump(a.stream.get(), s);
}

// leave() where no exception may escape (destruction, garbage collection).
void leave_quietly(PyPageAwait& a) noexcept {
  if (a.state != PyPageAwait::State::Waiting) return;
  Ref pending = fetch_exception();
  try {
    leave(a);
  } catch (...) {
    try {
      set_error_from_current_exception();
    } catch (...) {
    }
    PyErr_WriteUnraisable(a.stream.get());
  }
  if (pending) restore_exception(std::move(pending));
}

PyPageAwait::~PyPageAwait() { leave_quietly(*this); }

void PyPageAwait::clear() {
  leave_quietly(*this);
  stream.reset();
  signal.reset();
}

// What one step of the await gives the task: a future to wait on, or the
// await's value.
struct Step {
  Ref yielded;
  Ref value;
};

Step yield_signal(PyPageAwait& a) {
  check(PyObject_SetAttr(a.signal.get(), interned(Name::kAsyncioFutureBlocking), Py_True));
  return {a.signal, {}};
}

Step await_step(PyPageAwait& a) {
  using State = PyPageAwait::State;
  if (a.state == State::Finished) raise(PyExc_RuntimeError, "cannot reuse already awaited __anext__()");
  PyObject* obj = a.stream.get();
  PyAsyncPageStream& s = native<PyAsyncPageStream>(obj);

  if (a.state == State::Waiting) {
    if (!future_done(a.signal)) return yield_signal(a);
    bool woken = false;
    for (const Waiter& w : s.waiters)
      if (w.owner == &a) woken = w.woken;
    if (!woken) {
      // Resumed although its signal was cancelled: the cancellation.
      Ref signal = a.signal;
      leave(a);
      call_method(signal.get(), Name::kResult);
      raise(PyExc_RuntimeError, "__anext__() resumed out of turn");
    }
    remove_waiter(s, &a);
    a.signal.reset();
    a.state = State::Finished;
    return {{}, take(s)};
  }

  a.state = State::Finished;
  if (s.done) raise_stop_async_iteration();
  if (s.waiters.empty()) {
    // Nobody in line: a result already there is taken without waiting.
    if (s.ready.empty() && !s.ended) {
      std::optional<PageResult> r;
      auto poll = s.rx.try_recv(r);
      if (poll == api::Receiver<PageResult>::Poll::Value) s.ready.push_back(std::move(*r));
      if (poll == api::Receiver<PageResult>::Poll::Disconnected) s.ended = true;
    }
    if (!s.ready.empty() || s.ended) return {{}, take(s)};
  }
  a.signal = call_method(s.loop.get(), Name::kCreateFuture);
  s.waiters.push_back(Waiter{&a, a.signal});
  a.state = State::Waiting;
  pump(obj, s);
  return yield_signal(a);
}

// The await's value as the end of its iteration.
[[noreturn]] void raise_stop_iteration(const Ref& value) {
  Ref exc = own(PyObject_CallOneArg(PyExc_StopIteration, value.get()));
  PyErr_SetObject(PyExc_StopIteration, exc.get());
  throw Error{};
}

Ref await_next(PyObject* self) {
  Step step = await_step(native<PyPageAwait>(self));
  if (step.yielded) return step.yielded;
  raise_stop_iteration(step.value);
}

Ref await_send(PyObject* self, Args args) {
  args.bind("send", {"value"}, 1);
  return await_next(self);
}

Ref await_throw(PyObject* self, Args args) {
  Bound b = args.bind("throw", {"typ", "val", "tb"}, 1);
  PyPageAwait& a = native<PyPageAwait>(self);
  // Whatever comes in (a cancellation, a timeout), this await stops
  // waiting and lets the next one in line have the page.
  leave(a);
  a.state = PyPageAwait::State::Finished;
  PyObject* typ = b.raw(0);
  PyObject* val = b.raw(1) ? b.raw(1) : Py_None;
  PyObject* tb = b.raw(2) ? b.raw(2) : Py_None;
  if (PyExceptionInstance_Check(typ)) {
    if (val != Py_None) raise(PyExc_TypeError, "instance exception may not have a separate value");
    if (tb != Py_None) check(PyException_SetTraceback(typ, tb));
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(typ)), typ);
  } else if (PyExceptionClass_Check(typ)) {
    PyErr_SetObject(typ, val);
  } else {
    raise(PyExc_TypeError, "exceptions must be classes or instances deriving from BaseException");
  }
  throw Error{};
}

Ref await_close(PyObject* self) {
  PyPageAwait& a = native<PyPageAwait>(self);
  leave(a);
  a.state = PyPageAwait::State::Finished;
  return Ref::borrow(Py_None);
}

Ref await_self(PyObject* self) { return Ref::borrow(self); }

ClassSpec PyPageAwait::class_spec() {
  static PyMethodDef methods[] = {
      method<await_send>("send", "send($self, value, /)\n--\n\n"),
      method<await_throw>("throw", "throw($self, typ, val=None, tb=None, /)\n--\n\n"),
      method<await_close>("close", "close($self)\n--\n\n"),
      {}};
  static PyType_Slot slots[] = {{Py_am_await, unary_slot<await_self>()},
                                {Py_tp_iter, unary_slot<await_self>()},
                                {Py_tp_iternext, unary_slot<await_next>()},
                                {0, nullptr}};
  return {.name = "_vantrel.AsyncPageStreamNext", .methods = methods, .slots = slots};
}

// ---------------------------------------------------------------------------
// AsyncPageStream methods.

Ref stream_aiter(PyObject* self) { return Ref::borrow(self); }

Ref stream_anext(PyObject* self) {
  PyAsyncPageStream& s = native<PyAsyncPageStream>(self);
  ExclusiveUse use(s.borrow);
  Ref loop = running_loop();
  if (!s.loop) {
    s.loop = std::move(loop);
  } else if (s.loop.get() != loop.get()) {
    raise(PyExc_RuntimeError, "AsyncPageStream is bound to a different event loop");
  }
  return make<PyPageAwait>(Ref::borrow(self));
}

Ref stream_aclose(PyObject* self) {
  PyAsyncPageStream& s = native<PyAsyncPageStream>(self);
  Ref loop = running_loop();
  Ref result = resolved_future(loop.get(), Py_None);
  if (!s.loop || s.loop.get() == loop.get()) {
    finish(s);
  } else if (!s.done) {
    // Bound to another loop: stop at once, and let that loop wake its
    // waiters on its own thread.
    s.done = true;
    s.cancel->store(true, std::memory_order_relaxed);
    s.rx.close();
    s.ready.clear();
    Ref callback = own(PyCFunction_New(&readable_def, self));
    Ref handle = Ref::steal(
        PyObject_CallMethodOneArg(s.loop.get(), interned(Name::kCallSoonThreadsafe), callback.get()));
    if (!handle) PyErr_Clear();  // a closed loop has nobody waiting
  }
  return result;
}

ClassSpec PyAsyncPageStream::class_spec() {
  static PyMethodDef methods[] = {method<stream_aclose>("aclose", "aclose($self)\n--\n\n"), {}};
  static PyType_Slot slots[] = {
      {Py_am_aiter, unary_slot<stream_aiter>()}, {Py_am_anext, unary_slot<stream_anext>()}, {0, nullptr}};
  return {.name = "_vantrel.AsyncPageStream", .methods = methods, .slots = slots};
}

// ---------------------------------------------------------------------------
// Module functions.

Ref start_async_stream(api::PageStream stream) {
  auto [tx, rx] = api::make_channel<PageResult>(kAsyncChannelCapacity);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto wakeup = std::make_shared<LoopWakeup>();
  auto forwarder = std::make_shared<Forwarder>(Forwarder{std::move(stream), cancel, std::move(tx), wakeup});
  // Nothing else can forward the pages: a thread that cannot start throws
  // std::bad_alloc, which becomes MemoryError.
  api::spawn_detached([forwarder]() { forwarder->run(); });
  forwarder.reset();
  return make<PyAsyncPageStream>(std::move(rx), std::move(cancel), std::move(wakeup));
}

Ref extract_pages_async(PyObject*, Args args) {
  Bound a = args.bind("extract_pages_async",
                      {"data", "password", "page_numbers", "maxpages", "caching", "laparams"}, 1);
  CommonArgs common = bind_common(a, 1);
  api::ExtractOptions options = options_of(common);
  // Opened as PDFDocument opens bytes, with its errors: the roads accept
  // the same inputs.
  std::shared_ptr<const document::PDFDocument> doc =
      open_document(pdf_input_from_py(a.raw(0)), common.password, common.caching);
  api::PageStream stream = with_prefix("Failed to extract pages: ", [&] {
    return api::stream::extract_pages_stream_from_doc(std::move(doc), options);
  });
  return start_async_stream(std::move(stream));
}

Ref extract_pages_async_from_document(PyObject*, Args args) {
  Bound a = args.bind("extract_pages_async_from_document",
                      {"doc", "page_numbers", "maxpages", "caching", "laparams"}, 1);
  PyPDFDocument& doc = a.convert(0, document_argument);
  CommonArgs common;
  common.page_numbers = a.get<std::optional<std::vector<std::uint64_t>>>(1, std::nullopt);
  common.maxpages = a.get<std::uint64_t>(2, 0);
  common.caching = a.get<bool>(3, true);
  if (a.has(4)) common.laparams = a.convert(4, laparams_argument);
  api::ExtractOptions options = options_of(common);
  api::PageStream stream = with_prefix("Failed to extract pages: ", [&] {
    return api::stream::extract_pages_stream_from_doc(doc.inner, options);
  });
  return start_async_stream(std::move(stream));
}

Ref async_runtime_poc(PyObject*) {
  Ref loop = running_loop();
  Ref answer = new_int(42);
  return resolved_future(loop.get(), answer.get());
}

}  // namespace

PyMethodDef async_runtime_poc_def = method<async_runtime_poc>(
    "async_runtime_poc",
    "async_runtime_poc()\n--\n\nSanity check of the asynchronous bridge to the running event loop: an awaitable "
    "that resolves to 42.");
PyMethodDef extract_pages_async_def = method<extract_pages_async>(
    "extract_pages_async",
    "extract_pages_async(data, password='', page_numbers=None, maxpages=0, caching=True, laparams=None)\n--\n\n"
    "Extract pages asynchronously from PDF bytes.");
PyMethodDef extract_pages_async_from_document_def = method<extract_pages_async_from_document>(
    "extract_pages_async_from_document",
    "extract_pages_async_from_document(doc, page_numbers=None, maxpages=0, caching=True, laparams=None)\n--\n\n"
    "Extract pages asynchronously from an existing PDFDocument.");

#ifdef VANTREL_TEST_HOOKS
Py_ssize_t async_stream_queued(PyObject* stream) {
  PyAsyncPageStream* s = cast<PyAsyncPageStream>(stream);
  if (!s) raise(PyExc_TypeError, "expected an AsyncPageStream");
  return static_cast<Py_ssize_t>(s->rx.queued() + s->ready.size());
}
#endif

}  // namespace vantrel::py
