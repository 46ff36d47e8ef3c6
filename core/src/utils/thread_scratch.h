// Scratch state each thread keeps for its whole life (buffers, library
// contexts), for state whose end must run code. A C++ thread_local with a
// destructor registers that destructor on first use, an allocation after
// which the C library aborts the process when memory has run out. A
// thread-specific key's slot is set without allocating for the first keys
// of the process, and where it would allocate its failure is an error to
// report; so running out of memory here stays a std::bad_alloc.
#pragma once

#include <pthread.h>

#include <new>

namespace vantrel::utils {

// Keep one in a function-local static: it is never destroyed (its key lives
// as long as the process), and its T's of ended threads are destroyed as
// the threads end. Those of the thread that ends the process are not.
template <class T>
class ThreadScratch {
 public:
  ThreadScratch() noexcept { made_ = pthread_key_create(&key_, &destroy) == 0; }
  ThreadScratch(const ThreadScratch&) = delete;
  ThreadScratch& operator=(const ThreadScratch&) = delete;

  // The calling thread's T, made on first use. Throws std::bad_alloc.
  T& get() {
    if (!made_) throw std::bad_alloc();
    if (void* p = pthread_getspecific(key_)) return *static_cast<T*>(p);
    T* made = new T();
    if (pthread_setspecific(key_, made) != 0) {
      delete made;
      throw std::bad_alloc();
    }
    return *made;
  }

  // The calling thread's T when it made one already, else null; allocates
  // nothing.
  T* find() const noexcept { return made_ ? static_cast<T*>(pthread_getspecific(key_)) : nullptr; }

 private:
  static void destroy(void* p) noexcept { delete static_cast<T*>(p); }

  pthread_key_t key_{};
  bool made_ = false;
};

}  // namespace vantrel::utils
