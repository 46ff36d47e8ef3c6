// A thread's thread-local storage, set up before the thread can run out of
// memory in it. The library keeps no thread-local variables of its own (its
// per-thread state lives under thread keys, utils::ThreadScratch), and of
// the libraries it loads only the C++ runtime has a block that the C
// library makes on a thread's first use, which every throw and catch
// reaches (a test of the module's loaded libraries keeps it so). The C
// library ends the process when that allocation fails instead of reporting
// it, so the claim makes the block itself where it can.
//
// Where it cannot, the block is left to that first use, which can still end
// the process when memory runs out there: on a C library release whose
// table was not checked, on the process's first claim (the importing
// thread's), and when the loader must grow the table of a thread older than
// many libraries loaded after it.
#pragma once

namespace vantrel::api {

// Makes sure the calling thread has the C++ runtime's thread-local block:
// true once it has (or once it is left to the C library's first use, see
// above), false (and the thread left as it was) when the memory for it is
// not to be had. Threads of ours run it before their work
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

// Makes the claims read `version` as the C library's release (nullptr: the
// real one), so that tests meet a release whose table was not checked. The
// string must outlive its use.
void set_thread_storage_libc_version_for_tests(const char* version) noexcept;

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
