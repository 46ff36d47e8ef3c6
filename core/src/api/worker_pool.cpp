#include "api/worker_pool.h"

#include <cstdint>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace vantrel::api {

namespace {
// Any variable of the library's thread-local block will do: the block is
// allocated whole on the first access to one of them.
thread_local volatile unsigned char thread_storage_anchor = 0;
}  // namespace

void claim_thread_storage() noexcept {
  thread_storage_anchor = 1;
  // The C++ runtime's own block: every throw reaches it, a bad_alloc too.
  // (The function is declared pure: an unused result would drop the call.)
  volatile int uncaught = std::uncaught_exceptions();
  (void)uncaught;
}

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
// Thread starts still allowed; negative: no limit.
std::atomic<std::int64_t> g_thread_starts_left{-1};
}  // namespace

std::thread start_thread(std::function<void()> body) {
  for (std::int64_t left = g_thread_starts_left.load(std::memory_order_relaxed); left >= 0;) {
    if (left == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    if (g_thread_starts_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) break;
  }
  return std::thread(std::move(body));
}

void set_thread_starts_for_tests(std::optional<std::size_t> allowed) noexcept {
  g_thread_starts_left.store(allowed ? static_cast<std::int64_t>(*allowed) : -1, std::memory_order_relaxed);
}

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  // The first thread that cannot start ends the starting: memory or the
  // thread quota has run out, and the next would fail the same way.
  try {
    for (std::size_t i = 0; i < threads; ++i) threads_.push_back(start_thread([this, i] { thread_main(i); }));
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
  job_ = &job;
  fault_.reset();
  running_ = threads_.size();
  ++generation_;
  start_cv_.notify_all();
  done_cv_.wait(lock, [&] { return running_ == 0; });
  job_ = nullptr;
  return std::exchange(fault_, std::nullopt);
}

void WorkerPool::thread_main(std::size_t worker) noexcept {
  claim_thread_storage();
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
