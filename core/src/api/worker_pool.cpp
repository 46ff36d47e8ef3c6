#include "api/worker_pool.h"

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

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  try {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this, i] { thread_main(i); });
  } catch (const std::system_error& e) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    start_cv_.notify_all();
    for (std::thread& t : threads_) t.join();
    throw PdfError::decode(std::string("failed to build worker pool: ") + e.what());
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
