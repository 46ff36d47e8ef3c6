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
// entry of them, the C++ runtime's, and only where what it reads checks out
// at run time (the C library's version, and the table agreeing with what the
// loader reports through dl_iterate_phdr). Everywhere else the block is left
// to the C library's own first use.

// The C library's table of a thread's blocks (its "dtv"): the entry before
// entry 0 holds its length, entry m the block of module m and what to free
// at the thread's end, or a value of -1 while the block is not made yet.
// Since the C library's 2.26 an entry is that pair; before, the second word
// was a flag.
union DtvEntry {
  std::size_t counter;
  struct {
    void* val;
    void* to_free;
  } pointer;
};

void* const kUnallocated = reinterpret_cast<void*>(-1);

bool entry_layout_known() noexcept {
  const char* v = gnu_get_libc_version();
  char* end = nullptr;
  const long major = std::strtol(v, &end, 10);
  if (end == v || *end != '.') return false;
  const long minor = std::strtol(end + 1, nullptr, 10);
  return major > 2 || (major == 2 && minor >= 26);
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

// What dl_iterate_phdr tells about the C++ runtime and the calling thread.
struct RuntimeTls {
  std::uintptr_t code = 0;  // an address in the runtime's code
  bool make = false;        // make the block when the thread has none
  // Found:
  bool found = false;
  std::size_t modid = 0;
  bool static_tls = false;  // its dynamic section asks for static storage
  void* data = nullptr;     // the calling thread's block, when made
  // Another module whose block the thread has, to check the table against.
  std::size_t witness = 0;
  void* witness_data = nullptr;
  // The block made (make): its address, and the allocation to free.
  void* block = nullptr;
  void* raw = nullptr;
  bool no_memory = false;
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

// The block as the loader makes it on first use: the initial image, then
// zeros. Made here, under the loader's lock, so that the image is read while
// the module cannot go away.
void make_block(const dl_phdr_info* info, RuntimeTls& out) noexcept {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_TLS) continue;
    const std::size_t align = ph.p_align > alignof(std::max_align_t) ? ph.p_align : 0;
    auto* raw = static_cast<std::byte*>(std::malloc(ph.p_memsz + align + (ph.p_memsz == 0 ? 1 : 0)));
    if (raw == nullptr) {
      out.no_memory = true;
      return;
    }
    std::byte* block = raw;
    if (align != 0) block += (align - reinterpret_cast<std::uintptr_t>(raw) % align) % align;
    if (ph.p_filesz != 0) std::memcpy(block, reinterpret_cast<const void*>(info->dlpi_addr + ph.p_vaddr), ph.p_filesz);
    std::memset(block + ph.p_filesz, 0, ph.p_memsz - ph.p_filesz);
    out.raw = raw;
    out.block = block;
    return;
  }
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
  out.found = true;
  out.modid = info->dlpi_tls_modid;
  out.data = info->dlpi_tls_data;
  out.static_tls = asks_static_tls(info);
  if (out.make && out.data == nullptr && !out.static_tls) make_block(info, out);
  return 0;
}

RuntimeTls find_runtime_tls(bool make) noexcept {
  RuntimeTls r;
  // The function through which every throw reaches the runtime's block.
  r.code = reinterpret_cast<std::uintptr_t>(&__cxxabiv1::__cxa_get_globals);
  r.make = make;
  dl_iterate_phdr(visit_module, &r);
  return r;
}

// The first block of the runtime in the process is the loader's own: the
// loader then marks the module as one whose storage is made per thread, and
// refuses a later library that would need it in the static area (where
// threads holding a block of ours would see two copies).
std::atomic<bool> g_loader_made_one{false};

enum class Outcome { kHad, kMade, kFirstUse, kNoMemory };

Outcome make_runtime_block() noexcept {
  static const bool layout_known = entry_layout_known();
  if (!layout_known || !g_loader_made_one.load(std::memory_order_acquire)) return Outcome::kFirstUse;
  RuntimeTls probe = find_runtime_tls(false);
  if (!probe.found) return Outcome::kFirstUse;  // not a library of its own
  if (probe.data != nullptr) return Outcome::kHad;
  // A module in the static area has its block in every thread already; the
  // loader only fills in the entry.
  if (probe.static_tls || probe.witness == 0) return Outcome::kFirstUse;

  // A thread older than the last module loaded has an older table, which
  // the loader brings up to date (growing it if need be) on the thread's
  // next access to any block: that access comes first, to the witness's
  // block, which is there already, so that the entry written below is not
  // dropped as stale later.
  TlsIndex witness{static_cast<unsigned long>(probe.witness), 0};
  (void)__tls_get_addr(&witness);

  RuntimeTls r = find_runtime_tls(true);
  if (r.no_memory) return Outcome::kNoMemory;
  if (r.data != nullptr) return Outcome::kHad;
  if (r.block == nullptr) return Outcome::kFirstUse;
  DtvEntry* dtv = thread_dtv();
  const bool fits = dtv != nullptr && r.modid <= dtv[-1].counter && r.witness != 0 &&
                    r.witness <= dtv[-1].counter && dtv[r.witness].pointer.val == r.witness_data &&
                    dtv[r.modid].pointer.val == kUnallocated;
  if (!fits) {
    std::free(r.raw);
    return Outcome::kFirstUse;
  }
  dtv[r.modid].pointer.to_free = r.raw;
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
