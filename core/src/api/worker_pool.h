// The page pipelines' own thread pool: a fixed set of std::threads started
// up front, each running the same job once per run() with its own worker
// number. Jobs divide their work with an atomic cursor (PageCursor) and keep
// one scratch state (a page arena) per worker; threads may block in a
// channel send, which is why no task library is used.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/thread_storage.h"
#include "error/error.h"

namespace vantrel::api {

// Whatever escaped a piece of work, as the error result the pipelines hand
// on: a PdfError as it is, std::bad_alloc as OutOfMemory, anything else as
// DecodeError "worker fault: ...".
// Call only inside a catch block.
PdfError current_exception_as_error() noexcept;

// Starts a thread of ours running `body`, once the thread has claimed its
// thread-local storage. Throws std::system_error when the thread cannot be
// started (out of memory, for its stack or its storage, or over the
// process's thread limit), as std::thread does, and also while a test has
// made thread starts fail (set_thread_starts_for_tests).
std::thread start_thread(std::function<void()> body);

#ifdef VANTREL_TEST_HOOKS
// Lets `allowed` more threads start and makes every start after them fail
// (nothing: no limit, the default). Tests use it to meet a thread that
// cannot be started on purpose.
void set_thread_starts_for_tests(std::optional<std::size_t> allowed) noexcept;
#endif

class WorkerPool {
 public:
  // Starts up to `threads` threads (at least one asked for). A thread that
  // cannot be started, or that gets no thread-local storage, is not an
  // error: the pool runs with those that did; when none did, run() runs the
  // job on the calling thread.
  explicit WorkerPool(std::size_t threads);
  // Stops and joins every thread; waits for a run in progress first.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The most workers a run has, all numbered below it: the threads started
  // (less any that get no storage), or the calling thread alone.
  std::size_t size() const noexcept { return threads_.empty() ? 1 : threads_.size(); }

  // Runs job(worker) on every thread at once and returns when all have
  // returned. An exception escaping the job stays on its thread: the first
  // one is handed back here as an error; the other workers run on.
  std::optional<PdfError> run(const std::function<void(std::size_t worker)>& job);

 private:
  void thread_main() noexcept;

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_cv_;
  std::condition_variable done_cv_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::uint64_t generation_ = 0;  // bumped per run
  std::size_t running_ = 0;
  bool stop_ = false;
  std::optional<PdfError> fault_;
  std::size_t workers_ = 0;  // threads that got their storage, numbered in order
  std::size_t failed_ = 0;   // threads that got none and ended
};

// Hands out positions 0, 1, 2, ... below `end`, each exactly once, to any
// number of threads. Positions are claimed one at a time, so work starts in
// order and a slow item holds back nobody else.
class PageCursor {
 public:
  explicit PageCursor(std::size_t end) noexcept : end_(end) {}
  // The next position, or nothing once all are claimed.
  std::optional<std::size_t> claim() noexcept {
    // Relaxed: the fetch-and-add alone makes each position unique; results
    // travel through their own synchronised paths.
    const std::size_t pos = next_.fetch_add(1, std::memory_order_relaxed);
    if (pos >= end_) return std::nullopt;
    return pos;
  }
  std::size_t end() const noexcept { return end_; }

 private:
  std::atomic<std::size_t> next_{0};
  const std::size_t end_;
};

}  // namespace vantrel::api
