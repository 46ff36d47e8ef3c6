// Replaces the global operator new and delete with malloc/free wrappers that
// a test can make fail (g_fail: every allocation throws std::bad_alloc) and
// that count the blocks still live (g_live), for tests that hold teardown to
// "takes no memory at all".
//
// The replacements are ordinary (non-inline) definitions, as the language
// requires: include this header from exactly one source file of a binary.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

// The replacement frees what it took from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
bool g_fail = false;
std::size_t g_live = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (g_fail) throw std::bad_alloc();
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  ++g_live;
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  --g_live;
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
