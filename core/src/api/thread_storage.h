// A thread's thread-local storage, set up before the thread can run out of
// memory in it. The library keeps no thread-local variables of its own (its
// per-thread state lives under thread keys, utils::ThreadScratch); what it
// needs is the C++ runtime's block, which every throw and catch reaches.
// The runtime is a library loaded at run time with the Python module, so
// the C library makes that block on a thread's first use, and ends the
// process when the allocation fails there instead of reporting it.
#pragma once

namespace vantrel::api {

// Makes sure the calling thread has the C++ runtime's thread-local block:
// true once it has, false (and the thread left as it was) when the memory
// for it is not to be had. Threads of ours run it before their work
// (start_thread does), so that running out later stays a bad_alloc.
bool claim_thread_storage() noexcept;

// claim_thread_storage on a thread that did not claim yet; a thread that did
// is remembered under a thread-specific key, whose reading allocates
// nothing. For threads that are not ours: every entry from the interpreter
// runs it first, so that a caller's thread (the importing one, or any
// Python thread) has its storage before it can run out of memory there.
bool claim_thread_storage_once() noexcept;

#ifdef VANTREL_TEST_HOOKS
// Makes every claim_thread_storage fail (true) or not, so that tests meet a
// thread that started but got no storage.
void set_thread_storage_claims_fail_for_tests(bool fail) noexcept;

// How claims went, counted over the process since it started: the block
// was there already, the claim made it (and the C library took it), or it
// was left to the C library's own first use. Tests check with these that a
// claim makes the block itself where it can.
struct ThreadStorageClaims {
  unsigned long had = 0;
  unsigned long made = 0;
  unsigned long first_use = 0;
};
ThreadStorageClaims thread_storage_claims_for_tests() noexcept;
#endif

}  // namespace vantrel::api
