// Waiting in the pipeline tests without betting on the machine's speed: for a
// state another thread brings about, and for an event one thread raises and
// others wait for. The deadline only catches a hang; no verdict depends on
// how soon anything happens.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>

#include "hang_deadline.h"

namespace vantrel::api::test {

using vantrel::testing::kHangDeadline;

// Waits until `cond` holds; false if it still does not after kHangDeadline.
template <class Cond>
bool eventually(Cond cond) {
  const auto end = std::chrono::steady_clock::now() + kHangDeadline;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Events by number, raised once and then seen by every waiter.
class Events {
 public:
  void raise(std::size_t id = 0) {
    {
      std::lock_guard lock(mutex_);
      raised_.insert(id);
    }
    cv_.notify_all();
  }
  bool raised(std::size_t id = 0) {
    std::lock_guard lock(mutex_);
    return raised_.count(id) != 0;
  }
  // Blocks until `id` is raised; false if it was not within kHangDeadline.
  bool wait(std::size_t id = 0) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, kHangDeadline, [&] { return raised_.count(id) != 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::set<std::size_t> raised_;
};

}  // namespace vantrel::api::test
