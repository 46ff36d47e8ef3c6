#include "api/thread_storage.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__))
#include <cxxabi.h>
#include <elf.h>
#include <gnu/libc-version.h>
#include <link.h>
// The loader's entry that returns, and on first use allocates, a thread's
// block of one module; both targets pass it a {module, offset} pair.
extern "C" void* __tls_get_addr(void*);
#define VANTREL_MAKE_RUNTIME_BLOCK 1
#endif

namespace vantrel::api {

namespace {

#ifdef VANTREL_TEST_HOOKS
std::atomic<bool> g_storage_claims_fail{false};
std::atomic<unsigned long> g_claims_had{0};
std::atomic<unsigned long> g_claims_made{0};
std::atomic<unsigned long> g_claims_first_use{0};
void count(std::atomic<unsigned long>& n) noexcept { n.fetch_add(1, std::memory_order_relaxed); }
#define VANTREL_COUNT_CLAIM(n) count(n)
#else
#define VANTREL_COUNT_CLAIM(n) ((void)0)
#endif

// The C++ runtime's first use on this thread: the loader makes its block
// (and ends the process when it cannot). Every throw reaches the block
// through the same function. (It is declared pure: an unused result would
// drop the call.)
void touch_runtime_block() noexcept {
  volatile int uncaught = std::uncaught_exceptions();
  (void)uncaught;
}

#ifdef VANTREL_MAKE_RUNTIME_BLOCK
// A thread's blocks are the C library's private data; the claim writes one
// entry of them, the C++ runtime's, and only where what it relies on was
// checked: the C library's release is one whose table layout and freeing
// were checked (kCheckedReleases), and at run time the table agrees with
// what the loader reports through dl_iterate_phdr. Everywhere else the
// block is left to the C library's own first use.

// The C library's table of a thread's blocks (its "dtv"): the entry before
// entry 0 holds its length, entry m the block of module m and what to free
// at the thread's end, or a value of -1 while the block is not made yet.
// When the thread ends, the C library passes each entry's second word to
// free(), the same (possibly replaced) allocator whose malloc made the block.
union DtvEntry {
  std::size_t counter;
  struct {
    void* val;
    void* to_free;
  } pointer;
};

void* const kUnallocated = reinterpret_cast<void*>(-1);

// The releases on which the entry above, and the freeing of its second word
// at the thread's end, were checked (Debian 12's 2.36): against that
// release's own definition of the table and of a thread's teardown, and on
// a running system by the tests of the module's thread storage, which count
// the blocks the claim made, read every late library's own value on a
// thread older than them, and find memory flat after thousands of threads
// that claimed and ended. A release not listed here may lay the table out
// or free it differently (a wrong guess would corrupt the heap when a
// thread ends): it gets the loader's own first use.
struct Release {
  long major;
  long minor;
};
constexpr Release kCheckedReleases[] = {{2, 36}};

#ifdef VANTREL_TEST_HOOKS
std::atomic<const char*> g_libc_version_for_tests{nullptr};
#endif

const char* libc_version() noexcept {
#ifdef VANTREL_TEST_HOOKS
  if (const char* v = g_libc_version_for_tests.load(std::memory_order_relaxed)) return v;
#endif
  return gnu_get_libc_version();
}

bool release_checked(const char* v) noexcept {
  char* end = nullptr;
  const long major = std::strtol(v, &end, 10);
  if (end == v || *end != '.') return false;
  const char* minor_text = end + 1;
  const long minor = std::strtol(minor_text, &end, 10);
  if (end == minor_text) return false;
  for (const Release& r : kCheckedReleases)
    if (r.major == major && r.minor == minor) return true;
  return false;
}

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

struct TlsIndex {
  unsigned long module;
  unsigned long offset;
};

// What a pass of dl_iterate_phdr tells about the C++ runtime and the calling
// thread. The pass runs with the loader's lock held, so it allocates
// nothing (an allocator that takes the lock itself would wait forever): the
// first pass measures the block, the caller allocates it between the
// passes, and the second pass only copies the image into it.
struct RuntimeTls {
  std::uintptr_t code = 0;     // an address in the runtime's code
  std::byte* block = nullptr;  // second pass: where to copy the image
  // Found:
  bool found = false;
  std::size_t modid = 0;
  bool static_tls = false;  // its dynamic section asks for static storage
  void* data = nullptr;     // the calling thread's block, when made
  ElfW(Addr) base = 0;      // where the runtime is loaded
  std::size_t memsz = 0;    // its block: size, alignment, image size
  std::size_t align = 0;
  std::size_t filesz = 0;
  bool copied = false;      // second pass: the image is in `block`
  // Another module whose block the thread has, to check the table against.
  std::size_t witness = 0;
  void* witness_data = nullptr;
};

bool holds(const dl_phdr_info* info, std::uintptr_t address) noexcept {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && address >= start && address - start < ph.p_memsz) return true;
  }
  return false;
}

bool asks_static_tls(const dl_phdr_info* info) noexcept {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_DYNAMIC) continue;
    for (const auto* d = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + ph.p_vaddr); d->d_tag != DT_NULL;
         ++d)
      if (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_STATIC_TLS) != 0) return true;
  }
  return false;
}

const ElfW(Phdr)* tls_segment(const dl_phdr_info* info) noexcept {
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_TLS) return &info->dlpi_phdr[i];
  return nullptr;
}

int visit_module(dl_phdr_info* info, std::size_t, void* data) {
  auto& out = *static_cast<RuntimeTls*>(data);
  if (info->dlpi_tls_modid == 0) return 0;
  if (!holds(info, out.code)) {
    if (out.witness == 0 && info->dlpi_tls_data != nullptr) {
      out.witness = info->dlpi_tls_modid;
      out.witness_data = info->dlpi_tls_data;
    }
    return 0;
  }
  const ElfW(Phdr)* tls = tls_segment(info);
  if (tls == nullptr) return 0;
  // The second pass copies only into a block measured for this very
  // module: the runtime cannot go away while the module holds it, but the
  // check costs nothing.
  const bool same = !out.found || (out.modid == info->dlpi_tls_modid && out.base == info->dlpi_addr &&
                                   out.memsz == tls->p_memsz && out.align == tls->p_align &&
                                   out.filesz == tls->p_filesz);
  out.found = true;
  out.modid = info->dlpi_tls_modid;
  out.data = info->dlpi_tls_data;
  out.static_tls = asks_static_tls(info);
  out.base = info->dlpi_addr;
  out.memsz = tls->p_memsz;
  out.align = tls->p_align;
  out.filesz = tls->p_filesz;
  // The block as the loader makes it on first use: the initial image, then
  // zeros. Copied here, under the loader's lock, so that the image is read
  // while the module cannot go away.
  if (out.block != nullptr && same && out.data == nullptr && out.filesz <= out.memsz) {
    if (out.filesz != 0)
      std::memcpy(out.block, reinterpret_cast<const void*>(info->dlpi_addr + tls->p_vaddr), out.filesz);
    std::memset(out.block + out.filesz, 0, out.memsz - out.filesz);
    out.copied = true;
  }
  return 0;
}

// The first block of the runtime in the process is the loader's own: the
// loader then marks the module as one whose storage is made per thread, and
// refuses a later library that would need it in the static area (where
// threads holding a block of ours would see two copies).
std::atomic<bool> g_loader_made_one{false};

enum class Outcome { kHad, kMade, kFirstUse, kNoMemory };

Outcome make_runtime_block() noexcept {
  if (!g_loader_made_one.load(std::memory_order_acquire) || !release_checked(libc_version()))
    return Outcome::kFirstUse;
  RuntimeTls r;
  // The function through which every throw reaches the runtime's block.
  r.code = reinterpret_cast<std::uintptr_t>(&__cxxabiv1::__cxa_get_globals);
  dl_iterate_phdr(visit_module, &r);
  if (!r.found) return Outcome::kFirstUse;  // not a library of its own
  if (r.data != nullptr) return Outcome::kHad;
  // A module in the static area has its block in every thread already; the
  // loader only fills in the entry.
  if (r.static_tls || r.witness == 0 || r.filesz > r.memsz) return Outcome::kFirstUse;

  // Outside the loader's lock. The alignment is the segment's: above what
  // malloc guarantees, the block starts further in.
  const std::size_t pad = r.align > alignof(std::max_align_t) ? r.align : 0;
  auto* raw = static_cast<std::byte*>(std::malloc(r.memsz + pad + (r.memsz == 0 ? 1 : 0)));
  if (raw == nullptr) return Outcome::kNoMemory;
  r.block = raw;
  if (pad != 0) r.block += (pad - reinterpret_cast<std::uintptr_t>(raw) % pad) % pad;

  // A thread's table can be older than the newest module loaded (accesses
  // in the static model never look at it); the loader's lookup
  // (__tls_get_addr) brings it up to date when it finds it so, growing it
  // when it is too short for the newest module, an allocation the loader
  // cannot report: out of memory there still ends the process. The
  // witness's block is there already, so this call only updates the table:
  // an entry written into a stale table would be dropped by the next update.
  TlsIndex witness{static_cast<unsigned long>(r.witness), 0};
  (void)__tls_get_addr(&witness);

  r.witness = 0;
  r.witness_data = nullptr;
  dl_iterate_phdr(visit_module, &r);
  if (!r.copied) {
    std::free(raw);
    return r.data != nullptr ? Outcome::kHad : Outcome::kFirstUse;
  }
  DtvEntry* dtv = thread_dtv();
  const bool fits = dtv != nullptr && r.modid <= dtv[-1].counter && r.witness != 0 &&
                    r.witness <= dtv[-1].counter && dtv[r.witness].pointer.val == r.witness_data &&
                    dtv[r.modid].pointer.val == kUnallocated;
  if (!fits) {
    std::free(raw);
    return Outcome::kFirstUse;
  }
  dtv[r.modid].pointer.to_free = raw;
  dtv[r.modid].pointer.val = r.block;
  // The loader takes the block as its own from here (and frees it when the
  // thread ends). This access checks that it did: had the table still been
  // out of date, the loader would drop the block now, before any use, and
  // make its own, as on a first use.
  TlsIndex index{static_cast<unsigned long>(r.modid), 0};
  return __tls_get_addr(&index) == r.block ? Outcome::kMade : Outcome::kFirstUse;
}
#else
enum class Outcome { kHad, kMade, kFirstUse, kNoMemory };
Outcome make_runtime_block() noexcept { return Outcome::kFirstUse; }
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

void set_thread_storage_libc_version_for_tests(const char* version) noexcept {
#ifdef VANTREL_MAKE_RUNTIME_BLOCK
  g_libc_version_for_tests.store(version, std::memory_order_relaxed);
#else
  (void)version;
#endif
}

ThreadStorageClaims thread_storage_claims_for_tests() noexcept {
  return {g_claims_had.load(), g_claims_made.load(), g_claims_first_use.load()};
}
#endif

bool claim_thread_storage() noexcept {
#ifdef VANTREL_TEST_HOOKS
  if (g_storage_claims_fail.load(std::memory_order_relaxed)) return false;
#endif
  switch (make_runtime_block()) {
    case Outcome::kNoMemory:
      return false;
    case Outcome::kHad:
      VANTREL_COUNT_CLAIM(g_claims_had);
      break;
    case Outcome::kMade:
      VANTREL_COUNT_CLAIM(g_claims_made);
      break;
    case Outcome::kFirstUse:
      VANTREL_COUNT_CLAIM(g_claims_first_use);
      break;
  }
  touch_runtime_block();
#ifdef VANTREL_MAKE_RUNTIME_BLOCK
  g_loader_made_one.store(true, std::memory_order_release);
#endif
  mark_claimed();
  return true;
}

bool claim_thread_storage_once() noexcept {
  if (g_claimed.made && pthread_getspecific(g_claimed.key) != nullptr) return true;
  return claim_thread_storage();
}

}  // namespace vantrel::api
