// A Python buffer whose memory the core shares with its own threads. The
// buffer stays acquired while any core holder lives, and whichever thread
// drops the last holder gets it released:
//
//   std::shared_ptr<const void> owner = py::share_buffer(view);  // GIL held
//   ... core holders on any thread ...
//
// A thread that holds the GIL or can take it releases at once. A thread
// that has no thread state and cannot get one without risking the process
// (always on Python 3.11, whose thread-state creation ends the process when
// memory runs out; on later versions when that memory is not there) hands
// the release to the interpreter's main thread instead, through a pending
// call, and any thread that later holds the GIL in this module may do it
// first. Nothing is released once the interpreter finalises: what is still
// held then is leaked on purpose.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/py/capi.h"

namespace vantrel::py {

// Takes over the acquired `view` (GIL held). Throws std::bad_alloc, after
// releasing the view, when the memory for the owner is not there: a release
// handed to another thread later needs no allocation.
std::shared_ptr<const void> share_buffer(const Py_buffer& view);

// Releases the buffers handed over by threads that could not take the GIL
// (GIL held; nothing once the interpreter finalises).
void release_deferred_buffers() noexcept;

#ifdef VANTREL_TEST_HOOKS
// Releases handed over so far, and those of them released since.
struct DeferredReleases {
  std::uint64_t deferred = 0;
  std::uint64_t released = 0;
};
DeferredReleases deferred_releases() noexcept;
#endif

}  // namespace vantrel::py
