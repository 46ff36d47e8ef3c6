#include "api/worker_pool.h"

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__))
#include <link.h>
// The loader's entry that returns, and on first use allocates, a thread's
// block of one module; both targets pass it a {module, offset} pair.
extern "C" void* __tls_get_addr(void*);
#define VANTREL_CLAIM_EVERY_TLS_BLOCK 1
#endif

namespace vantrel::api {

namespace {
// Any variable of the library's thread-local block will do: the block is
// allocated whole on the first access to one of them.
thread_local volatile unsigned char thread_storage_anchor = 0;

#ifdef VANTREL_CLAIM_EVERY_TLS_BLOCK
struct TlsIndex {
  unsigned long module;
  unsigned long offset;
};

struct TlsBlock {
  std::size_t module;
  const std::byte* image;  // the initial contents, `init` bytes, then zeros
  std::size_t init;
  std::size_t size;
  std::size_t align;
  bool allocated;  // on the calling thread already
};

// Fixed room, on the stack: the walk must not allocate. Blocks past it are
// left to be set up on first use, as before.
constexpr std::size_t kMaxTlsBlocks = 64;

struct TlsBlocks {
  TlsBlock block[kMaxTlsBlocks];
  std::size_t n = 0;
};

int collect_tls_block(dl_phdr_info* info, std::size_t, void* data) {
  auto* out = static_cast<TlsBlocks*>(data);
  if (info->dlpi_tls_modid == 0) return 0;
  for (int i = 0; i < info->dlpi_phnum && out->n < kMaxTlsBlocks; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_TLS) continue;
    out->block[out->n++] = TlsBlock{info->dlpi_tls_modid,
                                    reinterpret_cast<const std::byte*>(info->dlpi_addr + ph.p_vaddr),
                                    ph.p_filesz,
                                    ph.p_memsz,
                                    ph.p_align,
                                    info->dlpi_tls_data != nullptr};
  }
  return 0;
}

// The C library's table of a thread's blocks (its "dtv"): entry 0 holds its
// generation, the entry before it its length, entry m the block of module m
// and what to free at the thread's end (or a value of -1 while the block is
// not allocated yet). Its layout is the C library's ABI, unchanged since
// thread-local storage came to it.
union DtvEntry {
  std::size_t counter;
  struct {
    void* val;
    void* to_free;
  } pointer;
};

DtvEntry* thread_dtv() noexcept {
  void* dtv = nullptr;
#if defined(__x86_64__)
  // The thread control block is at %fs:0, its second word the table.
  asm volatile("mov %%fs:8, %0" : "=r"(dtv));
#else
  // On AArch64 the thread pointer points at the table's address.
  dtv = *static_cast<void**>(__builtin_thread_pointer());
#endif
  return static_cast<DtvEntry*>(dtv);
}

// Makes the calling thread's block of `b` as the loader would on first use,
// with an allocation that may fail: false, and nothing changed, then.
bool install_block(DtvEntry* dtv, const TlsBlock& b) noexcept {
  if (b.module > dtv[-1].counter) return false;
  DtvEntry& slot = dtv[b.module];
  if (slot.pointer.val != reinterpret_cast<void*>(-1)) return true;
  const std::size_t align = b.align > alignof(std::max_align_t) ? b.align : 0;
  auto* raw = static_cast<std::byte*>(std::malloc(b.size + align + (b.size == 0 ? 1 : 0)));
  if (raw == nullptr) return false;
  std::byte* block = raw;
  if (align != 0) {
    const auto v = reinterpret_cast<std::uintptr_t>(raw);
    block = raw + ((align - v % align) % align);
  }
  if (b.init != 0) std::memcpy(block, b.image, b.init);
  std::memset(block + b.init, 0, b.size - b.init);
  slot.pointer.to_free = raw;
  slot.pointer.val = block;
  return true;
}
#endif
}  // namespace

namespace {
#ifdef VANTREL_TEST_HOOKS
std::atomic<bool> g_storage_claims_fail{false};
#endif

// Marks the threads that claimed their storage. Made when the library is
// loaded; the first keys of a process are set without allocating.
struct ClaimedKey {
  pthread_key_t key{};
  bool made = false;
  ClaimedKey() noexcept { made = pthread_key_create(&key, nullptr) == 0; }
};
ClaimedKey g_claimed;

void mark_claimed() noexcept {
  // Failing to mark only means claiming again on the next call.
  if (g_claimed.made) (void)pthread_setspecific(g_claimed.key, &g_claimed);
}
}  // namespace

#ifdef VANTREL_TEST_HOOKS
void set_thread_storage_claims_fail_for_tests(bool fail) noexcept {
  g_storage_claims_fail.store(fail, std::memory_order_relaxed);
}
#endif

bool claim_thread_storage() noexcept {
#ifdef VANTREL_TEST_HOOKS
  if (g_storage_claims_fail.load(std::memory_order_relaxed)) return false;
#endif
#ifdef VANTREL_CLAIM_EVERY_TLS_BLOCK
  // The loader allocates a thread's block of a module loaded at run time
  // (this library, the C++ runtime it brings) on the thread's first access,
  // and ends the process when that allocation fails. So the blocks are made
  // here, in the loader's table, by an allocation whose failure is ours to
  // report; the loader then finds them made (and frees them as its own when
  // the thread ends).
  //
  // A thread older than the last module loaded has an older table, which the
  // loader brings up to date on its next access (dropping what it holds for
  // modules loaded since, and growing it if need be): that access comes
  // first, to a block that is there already (the C library's own).
  TlsBlocks blocks;
  dl_iterate_phdr(collect_tls_block, &blocks);
  for (std::size_t i = 0; i < blocks.n; ++i) {
    if (!blocks.block[i].allocated) continue;
    TlsIndex index{static_cast<unsigned long>(blocks.block[i].module), 0};
    (void)__tls_get_addr(&index);
    blocks.n = 0;
    dl_iterate_phdr(collect_tls_block, &blocks);
    break;
  }
  DtvEntry* dtv = thread_dtv();
  for (std::size_t i = 0; i < blocks.n; ++i) {
    if (blocks.block[i].allocated) continue;
    if (!install_block(dtv, blocks.block[i])) return false;
  }
  for (std::size_t i = 0; i < blocks.n; ++i) {
    TlsIndex index{static_cast<unsigned long>(blocks.block[i].module), 0};
    (void)__tls_get_addr(&index);
  }
#endif
  thread_storage_anchor = 1;
  // The C++ runtime's own block: every throw reaches it, a bad_alloc too.
  // (The function is declared pure: an unused result would drop the call.)
  volatile int uncaught = std::uncaught_exceptions();
  (void)uncaught;
  mark_claimed();
  return true;
}

bool claim_thread_storage_once() noexcept {
  if (g_claimed.made && pthread_getspecific(g_claimed.key) != nullptr) return true;
  return claim_thread_storage();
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
