// Loaded with LD_PRELOAD: on a thread that armed it, every allocation the
// loader (the dynamic linker) makes fails, as it does when memory runs out,
// while the thread's other allocations go through. The loader reports some
// of these failures and ends the process on others (a thread-local block it
// cannot make): tests arm a thread and check that no road of the module
// reaches one of the latter. It also counts, per thread, the allocations
// made inside dl_iterate_phdr, which holds the loader's lock while it calls
// back.
#define _GNU_SOURCE
#include <errno.h>
#include <dlfcn.h>
#include <link.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/auxv.h>

// The C library's own allocator, which these wrappers hand everything else
// to (and which frees what they return).
extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t n, size_t size);
extern void* __libc_realloc(void* p, size_t size);
extern void __libc_free(void* p);

// A preloaded library's variable lives in the static area, made with the
// thread: reading it never asks the loader for memory.
static __thread int armed __attribute__((tls_model("initial-exec")));
static __thread int iterating __attribute__((tls_model("initial-exec")));
static __thread unsigned long allocs_while_iterating __attribute__((tls_model("initial-exec")));
static uintptr_t loader_start, loader_end;
static unsigned long refused;

typedef int (*Callback)(struct dl_phdr_info*, size_t, void*);
static int (*real_iterate)(Callback, void*);

static int find_loader(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  (void)data;
  if (info->dlpi_addr != getauxval(AT_BASE)) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* ph = &info->dlpi_phdr[i];
    if (ph->p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + ph->p_vaddr;
    if (loader_start == 0 || start < loader_start) loader_start = start;
    if (start + ph->p_memsz > loader_end) loader_end = start + ph->p_memsz;
  }
  return 1;
}

__attribute__((constructor)) static void find_loader_code(void) {
  real_iterate = (int (*)(Callback, void*))dlsym(RTLD_NEXT, "dl_iterate_phdr");
  real_iterate(find_loader, NULL);
}

int dl_iterate_phdr(Callback callback, void* data) {
  ++iterating;
  const int r = real_iterate(callback, data);
  --iterating;
  return r;
}

static int refuse(const void* caller) {
  const uintptr_t at = (uintptr_t)caller;
  if (iterating) ++allocs_while_iterating;
  if (!armed || at < loader_start || at >= loader_end) return 0;
  __atomic_add_fetch(&refused, 1, __ATOMIC_RELAXED);
  errno = ENOMEM;
  return 1;
}

void* malloc(size_t size) { return refuse(__builtin_return_address(0)) ? NULL : __libc_malloc(size); }
void* calloc(size_t n, size_t size) { return refuse(__builtin_return_address(0)) ? NULL : __libc_calloc(n, size); }
void* realloc(void* p, size_t size) { return refuse(__builtin_return_address(0)) ? NULL : __libc_realloc(p, size); }
void free(void* p) { __libc_free(p); }

// Arms (1) or disarms (0) the calling thread.
void loader_oom_arm(int on) { armed = on; }

// How many of the loader's allocations were refused so far, on any thread.
unsigned long loader_oom_refused(void) { return __atomic_load_n(&refused, __ATOMIC_RELAXED); }

// How many allocations the calling thread made inside dl_iterate_phdr.
unsigned long loader_oom_allocs_while_iterating(void) { return allocs_while_iterating; }
