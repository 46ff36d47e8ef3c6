/*
 * Implements LoopWakeup's one-shot signal on a non-blocking descriptor. open creates the
 * descriptor once and returns the same read end on later calls. arm lets the next notify write a
 * single token and then disarms; force writes without being armed; drain reads tokens away; close
 * releases everything. Every method takes the one mutex, so a write never races a close.
 */
#include "binding/stream/loop_wakeup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#if defined(__linux__)
#include <sys/eventfd.h>
#endif

namespace vantrel::py {

int LoopWakeup::open() {
  std::lock_guard lock(mutex_);
  if (closed_) {
    errno = EBADF;
    return -1;
  }
  if (read_fd_ >= 0) return read_fd_;
#if defined(__linux__)
  int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return -1;
  read_fd_ = write_fd_ = fd;
#else
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  for (int fd : fds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
#endif
  return read_fd_;
}

void LoopWakeup::arm() {
  std::lock_guard lock(mutex_);
  armed_ = true;
}

void LoopWakeup::notify() noexcept {
  std::lock_guard lock(mutex_);
  if (!armed_) return;
  armed_ = false;
  write_locked();
}

void LoopWakeup::force() noexcept {
  std::lock_guard lock(mutex_);
  armed_ = false;
  write_locked();
}

void LoopWakeup::write_locked() noexcept {
  if (write_fd_ < 0) return;
  // A full counter or pipe already holds a wake-up: nothing is lost.
#if defined(__linux__)
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(write_fd_, &one, sizeof one);
#else
  const char one = 1;
  [[maybe_unused]] ssize_t n = ::write(write_fd_, &one, 1);
#endif
}

void LoopWakeup::drain() noexcept {
  std::lock_guard lock(mutex_);
  if (read_fd_ < 0) return;
  char buf[64];
  // Reads until the descriptor is empty; it is non-blocking, so the final read fails instead of
  // waiting.
  while (::read(read_fd_, buf, sizeof buf) > 0) {
  }
}

void LoopWakeup::close() noexcept {
  std::lock_guard lock(mutex_);
  closed_ = true;
  armed_ = false;
  // An eventfd uses one descriptor for both ends, so it is closed only once.
  if (write_fd_ >= 0 && write_fd_ != read_fd_) ::close(write_fd_);
  if (read_fd_ >= 0) ::close(read_fd_);
  read_fd_ = write_fd_ = -1;
}

}  // namespace vantrel::py
