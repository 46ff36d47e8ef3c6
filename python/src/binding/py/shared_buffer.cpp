#include "binding/py/shared_buffer.h"

#include <atomic>
#include <new>

#include "binding/py/gil.h"

namespace vantrel::py {

namespace {

// One shared buffer, and its own link in the list of deferred releases: a
// thread that cannot take the GIL hands it over without allocating, since
// it may be dropping it exactly because memory ran out.
struct SharedBuffer {
  Py_buffer view;
  SharedBuffer* next = nullptr;
};

// Releases handed over, pushed from any thread and taken all at once by a
// thread that holds the GIL. Taking the whole list, never a single node,
// leaves no node that could come back while another thread takes it.
std::atomic<SharedBuffer*> g_deferred{nullptr};
// Whether a drain is queued with the interpreter. One at a time: its queue
// of pending calls is small and shared with every other extension.
std::atomic<bool> g_drain_queued{false};

#ifdef VANTREL_TEST_HOOKS
std::atomic<std::uint64_t> g_deferred_count{0};
std::atomic<std::uint64_t> g_released_count{0};
#endif

void release(SharedBuffer* b) noexcept {
  PyBuffer_Release(&b->view);
  delete b;
}

// GIL held, and the interpreter not finalising (inside an attachment
// bracket).
void release_all_deferred() noexcept {
  SharedBuffer* b = g_deferred.exchange(nullptr);
  while (b) {
    SharedBuffer* next = b->next;
    release(b);
#ifdef VANTREL_TEST_HOOKS
    g_released_count.fetch_add(1);
#endif
    b = next;
  }
}

// Run by the interpreter's main thread with the GIL.
int drain(void*) noexcept {
  // Cleared before the list is taken: whatever is handed over after this
  // point queues a drain of its own.
  g_drain_queued.store(false);
  release_deferred_buffers();
  return 0;
}

// Called without the GIL, inside an attachment bracket: the interpreter is
// not finalising, so its queue of pending calls is still there.
void defer(SharedBuffer* b) noexcept {
  b->next = g_deferred.load();
  while (!g_deferred.compare_exchange_weak(b->next, b)) {
  }
#ifdef VANTREL_TEST_HOOKS
  g_deferred_count.fetch_add(1);
#endif
  // A full queue (-1) is not an error: the next hand-over tries again, and
  // a thread that holds the GIL in this module drains before that.
  if (!g_drain_queued.exchange(true) && Py_AddPendingCall(&drain, nullptr) != 0) g_drain_queued.store(false);
}

// The owner's deleter, run by whichever thread drops the last holder.
void drop(SharedBuffer* b) noexcept {
  if (!detail::attach_begin()) return;  // finalising: leaked on purpose
  detail::Attachment a;
  if (detail::attach(a)) {
    release(b);
    release_all_deferred();
    detail::detach(a);
  } else {
    defer(b);
  }
  detail::attach_end();
}

}  // namespace

std::shared_ptr<const void> share_buffer(const Py_buffer& view) {
  release_deferred_buffers();
  auto* b = new (std::nothrow) SharedBuffer{view, nullptr};
  if (!b) {
    Py_buffer unwanted = view;
    PyBuffer_Release(&unwanted);
    throw std::bad_alloc();
  }
  // When its own allocation fails, shared_ptr drops b (this thread holds
  // the GIL, so the buffer is released at once) and throws.
  return std::shared_ptr<SharedBuffer>(b, &drop);
}

void release_deferred_buffers() noexcept {
  if (g_deferred.load() == nullptr) return;
  if (!detail::attach_begin()) return;
  release_all_deferred();
  detail::attach_end();
}

#ifdef VANTREL_TEST_HOOKS
DeferredReleases deferred_releases() noexcept { return {g_deferred_count.load(), g_released_count.load()}; }
#endif

}  // namespace vantrel::py
