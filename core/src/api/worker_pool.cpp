#include "api/worker_pool.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

namespace vantrel::api {

PdfError current_exception_as_error() noexcept {
  try {
    try {
      throw;
    } catch (const PdfError& e) {
      return e;
    } catch (const std::bad_alloc&) {
      return PdfError::out_of_memory();
    } catch (const std::exception& e) {
      return PdfError::decode(std::string("worker fault: ") + e.what());
    } catch (...) {
      return PdfError::decode("worker fault: unknown exception");
    }
  } catch (...) {
    // Building the message failed: memory has run out.
    return PdfError::out_of_memory();
  }
}

namespace {
#ifdef VANTREL_TEST_HOOKS
// Thread starts still allowed; negative: no limit.
std::atomic<std::int64_t> g_thread_starts_left{-1};
#endif

// A thread that has yet to claim its storage.
std::thread launch(std::function<void()> body) {
#ifdef VANTREL_TEST_HOOKS
  for (std::int64_t left = g_thread_starts_left.load(std::memory_order_relaxed); left >= 0;) {
    if (left == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    if (g_thread_starts_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) break;
  }
#endif
  return std::thread(std::move(body));
}
}  // namespace

std::thread start_thread(std::function<void()> body) {
  // The new thread reports whether it got its thread-local storage; only
  // then does it count as started.
  struct Start {
    std::mutex mutex;
    std::condition_variable cv;
    int state = 0;  // 0 pending, 1 started, 2 no storage
  };
  auto start = std::make_shared<Start>();
  std::thread thread = launch([start, body = std::move(body)]() mutable {
    const bool claimed = claim_thread_storage();
    {
      std::lock_guard lock(start->mutex);
      start->state = claimed ? 1 : 2;
    }
    start->cv.notify_one();
    if (claimed) body();
  });
  bool started = false;
  {
    std::unique_lock lock(start->mutex);
    start->cv.wait(lock, [&] { return start->state != 0; });
    started = start->state == 1;
  }
  if (!started) {
    thread.join();
    throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
  }
  return thread;
}

#ifdef VANTREL_TEST_HOOKS
void set_thread_starts_for_tests(std::optional<std::size_t> allowed) noexcept {
  g_thread_starts_left.store(allowed ? static_cast<std::int64_t>(*allowed) : -1, std::memory_order_relaxed);
}
#endif

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  // The first thread that cannot start ends the starting: memory or the
  // thread quota has run out, and the next would fail the same way.
  try {
    for (std::size_t i = 0; i < threads; ++i) threads_.push_back(launch([this] { thread_main(); }));
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

WorkerPool::~WorkerPool() {
  {
    std::unique_lock lock(mutex_);
    done_cv_.wait(lock, [&] { return running_ == 0; });
    stop_ = true;
  }
  start_cv_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::optional<PdfError> WorkerPool::run(const std::function<void(std::size_t)>& job) {
  if (threads_.empty()) {
    // No thread could start: the caller's own does the work.
    try {
      job(0);
    } catch (...) {
      return current_exception_as_error();
    }
    return std::nullopt;
  }
  std::unique_lock lock(mutex_);
  done_cv_.wait(lock, [&] { return running_ == 0; });
  if (failed_ < threads_.size()) {
    job_ = &job;
    fault_.reset();
    running_ = threads_.size() - failed_;
    ++generation_;
    start_cv_.notify_all();
    done_cv_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;
    if (workers_ > 0) return std::exchange(fault_, std::nullopt);
  }
  // Every thread ended without storage: the caller's own does the work.
  lock.unlock();
  try {
    job(0);
  } catch (...) {
    return current_exception_as_error();
  }
  return std::nullopt;
}

void WorkerPool::thread_main() noexcept {
  // Threads are numbered as they get their storage, so that worker 0, which
  // jobs may give work of its own, is always one that runs.
  std::size_t worker = 0;
  {
    const bool claimed = claim_thread_storage();
    std::lock_guard lock(mutex_);
    if (!claimed) {
      ++failed_;
      // A run posted before now counted this thread; it must not wait for it.
      if (job_ != nullptr && --running_ == 0) done_cv_.notify_all();
      return;
    }
    worker = workers_++;
  }
  std::uint64_t seen = 0;
  for (;;) {
    const std::function<void(std::size_t)>* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      start_cv_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_ && generation_ == seen) return;
      seen = generation_;
      job = job_;
    }
    std::optional<PdfError> fault;
    try {
      (*job)(worker);
    } catch (...) {
      fault = current_exception_as_error();
    }
    bool last = false;
    {
      std::lock_guard lock(mutex_);
      if (fault && !fault_) fault_ = std::move(fault);
      last = --running_ == 0;
    }
    if (last) done_cv_.notify_all();
  }
}

}  // namespace vantrel::api
