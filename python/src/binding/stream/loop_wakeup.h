// A wake-up call from any thread into an asyncio event loop, without the
// GIL: a file descriptor (an eventfd; a pipe where there is none) that the
// loop watches with add_reader.
//
//   auto w = std::make_shared<LoopWakeup>();
//   int fd = w->open();   // loop thread; then loop.add_reader(fd, callback)
//   w->arm();             // "wake me at the next notify()"
//   w->notify();          // any thread: writes only when armed, once
//   w->drain();           // in the callback
//   w->close();           // after loop.remove_reader(fd)
//
// The descriptors are written and closed under one mutex, so a thread that
// notifies after close() writes nothing, and never to a reused descriptor
// number.
#pragma once

#include <mutex>

namespace vantrel::py {

class LoopWakeup {
 public:
  LoopWakeup() = default;
  ~LoopWakeup() { close(); }
  LoopWakeup(const LoopWakeup&) = delete;
  LoopWakeup& operator=(const LoopWakeup&) = delete;

  // The descriptor to watch, opened on first call (non-blocking, close on
  // exec); -1 with errno set when none can be made or after close().
  int open();
  // The next notify() writes.
  void arm();
  // Writes once if armed (and disarms); any thread, never blocks.
  void notify() noexcept;
  // Writes whether armed or not.
  void force() noexcept;
  // Reads away what notify() wrote.
  void drain() noexcept;
  // Closes the descriptors; later calls do nothing.
  void close() noexcept;

 private:
  void write_locked() noexcept;

  std::mutex mutex_;
  int read_fd_ = -1;
  int write_fd_ = -1;  // the same as read_fd_ for an eventfd
  bool armed_ = false;
  bool closed_ = false;
};

}  // namespace vantrel::py
