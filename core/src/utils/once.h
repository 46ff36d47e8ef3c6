// Work done once by whichever thread asks first, the others waiting for it:
// std::call_once's contract, without its way there. libstdc++ runs the work
// inside the C library's pthread_once, and an exception (a std::bad_alloc
// above all) then unwinds through the C library, whose cleanup loads the
// unwinder on demand; with memory gone that load fails and the process
// aborts. Here the work runs under a plain mutex in our own frames.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace vantrel::utils {

class Once {
 public:
  Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  // Runs f() unless a call already returned; an exception leaves it undone
  // for the next caller, as std::call_once does. f() must not call back in.
  template <class F>
  void call(F&& f) {
    if (done_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(mutex_);
    if (done_.load(std::memory_order_relaxed)) return;
    std::forward<F>(f)();
    done_.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> done_{false};
  std::mutex mutex_;
};

}  // namespace vantrel::utils
