// Exclusive and shared use of one object across calls.
//
// A method that changes its object holds it exclusively for the whole call,
// also while the GIL is released or while Python code it calls runs; a
// second call meanwhile (another thread, or re-entry from a callback) is
// refused instead of racing:
//
//   py::ExclusiveUse use(self.borrow);   // RuntimeError "Already borrowed" if in use
//   py::SharedUse use(self.borrow);      // RuntimeError "Already mutably borrowed" if held exclusively
//
// Take the guard with the GIL held (refusing raises a Python exception).
#pragma once

#include <atomic>

#include "binding/py/errors.h"

namespace vantrel::py {

class BorrowFlag {
 public:
  BorrowFlag() = default;
  BorrowFlag(const BorrowFlag&) = delete;
  BorrowFlag& operator=(const BorrowFlag&) = delete;

 private:
  friend class ExclusiveUse;
  friend class SharedUse;
  static constexpr int kExclusive = -1;
  std::atomic<int> state_{0};  // kExclusive, or the number of shared users
};

class ExclusiveUse {
 public:
  explicit ExclusiveUse(BorrowFlag& flag) : flag_(flag) {
    int expected = 0;
    if (!flag_.state_.compare_exchange_strong(expected, BorrowFlag::kExclusive, std::memory_order_acquire))
      raise(PyExc_RuntimeError, "Already borrowed");
  }
  ~ExclusiveUse() { flag_.state_.store(0, std::memory_order_release); }
  ExclusiveUse(const ExclusiveUse&) = delete;
  ExclusiveUse& operator=(const ExclusiveUse&) = delete;

 private:
  BorrowFlag& flag_;
};

class SharedUse {
 public:
  explicit SharedUse(BorrowFlag& flag) : flag_(flag) {
    int n = flag_.state_.load(std::memory_order_relaxed);
    do {
      if (n == BorrowFlag::kExclusive) raise(PyExc_RuntimeError, "Already mutably borrowed");
    } while (!flag_.state_.compare_exchange_weak(n, n + 1, std::memory_order_acquire));
  }
  ~SharedUse() { flag_.state_.fetch_sub(1, std::memory_order_release); }
  SharedUse(const SharedUse&) = delete;
  SharedUse& operator=(const SharedUse&) = delete;

 private:
  BorrowFlag& flag_;
};

}  // namespace vantrel::py
