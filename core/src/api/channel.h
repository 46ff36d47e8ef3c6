// A bounded blocking channel between page workers and one consumer.
//
// Senders block while the channel is full and fail at once, also while
// blocked, when the receiving end is gone. The receiver blocks until a value
// arrives and learns of disconnection once every sender is gone and nothing
// is left. Values still queued when the receiver goes away are destroyed
// then, on the receiver's thread. A sender may end with one last value that
// needs no room (send_last), for a fault when memory may be gone.
//
//   auto [tx, rx] = make_channel<Msg>(50);
//   std::thread([tx = std::move(tx)]() mutable { tx.send(make()); }).detach();
//   while (std::optional<Msg> m = rx.recv()) use(*m);
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace vantrel::api {

namespace channel_detail {

template <class T>
struct State {
  explicit State(std::size_t cap) : capacity(cap == 0 ? 1 : cap) {}

  std::mutex mutex;
  std::condition_variable not_empty;  // receiver waits here
  std::condition_variable not_full;   // senders wait here
  std::deque<T> queue;
  std::optional<T> last;  // a sender's last word, after the queue (send_last)
  const std::size_t capacity;
  std::size_t senders = 0;
  std::size_t blocked_senders = 0;  // waiting for room
  bool receiver_waiting = false;    // for a value
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <class T>
class Receiver;

// One sending end. Copies are further senders; the channel disconnects when
// the last one is destroyed.
template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<channel_detail::State<T>> s) : state_(std::move(s)) { attach(); }
  Sender(const Sender& o) : state_(o.state_) { attach(); }
  Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(state_, o.state_);
    return *this;
  }
  ~Sender() { reset(); }

  // Blocks while the channel is full. False (the value is dropped) when the
  // receiver is gone, before or while waiting.
  bool send(T value) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    auto can_go = [&] { return !state_->receiver_alive || state_->queue.size() < state_->capacity; };
    if (!can_go()) {
      ++state_->blocked_senders;
      state_->not_full.wait(lock, can_go);
      --state_->blocked_senders;
    }
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->not_empty.notify_one();
    return true;
  }

  // Hands over a last value without allocating, whatever the room: for the
  // fault a sender ends with when memory may be gone, so that the receiver
  // learns of it rather than of a quiet end. It comes after everything
  // queued. False (the value is dropped) when the receiver is gone or a last
  // value is there already.
  bool send_last(T value) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<T>);
    if (!state_) return false;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_alive || state_->last) return false;
      state_->last.emplace(std::move(value));
    }
    state_->not_empty.notify_one();
    return true;
  }

  // Whether the receiving end still exists (a hint: it may go at any time).
  bool receiver_alive() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_alive;
  }

  // Detaches this sender now, as destruction would.
  void reset() noexcept {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->not_empty.notify_all();
    state_.reset();
  }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

// The one receiving end; move-only.
template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<channel_detail::State<T>> s) : state_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      close();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // The next value, blocking without a time limit; nothing once every sender
  // is gone and the queue is empty.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    auto can_go = [&] { return !state_->queue.empty() || state_->last || state_->senders == 0; };
    if (!can_go()) {
      state_->receiver_waiting = true;
      state_->not_empty.wait(lock, can_go);
      state_->receiver_waiting = false;
    }
    if (state_->queue.empty()) return std::exchange(state_->last, std::nullopt);
    std::optional<T> out(std::move(state_->queue.front()));
    state_->queue.pop_front();
    lock.unlock();
    state_->not_full.notify_one();
    return out;
  }

  // What try_recv found.
  enum class Poll { Value, Empty, Disconnected };

  // The next value without waiting: Value (moved into `out`), Empty while
  // senders remain, Disconnected once every sender is gone and nothing is
  // left.
  Poll try_recv(std::optional<T>& out) {
    if (!state_) return Poll::Disconnected;
    std::unique_lock lock(state_->mutex);
    if (state_->queue.empty()) {
      if (state_->last) {
        out.emplace(std::move(*state_->last));
        state_->last.reset();
        return Poll::Value;
      }
      return state_->senders == 0 ? Poll::Disconnected : Poll::Empty;
    }
    out.emplace(std::move(state_->queue.front()));
    state_->queue.pop_front();
    lock.unlock();
    state_->not_full.notify_one();
    return Poll::Value;
  }

  // Values waiting now (tests and diagnostics).
  std::size_t queued() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->queue.size() + (state_->last ? 1 : 0);
  }

  // Senders waiting for room now, and whether recv() is waiting for a
  // value (tests and diagnostics): a test sees a thread blocked instead of
  // guessing how long blocking takes. Counted only on the way to sleep,
  // where it costs nothing that matters.
  std::size_t blocked_senders() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->blocked_senders;
  }
  bool waiting() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_waiting;
  }

  // Makes every pending and later send fail and destroys what is queued.
  // It runs in destructors, so it allocates nothing (a std::deque allocates
  // even when empty): values leave the queue one at a time and are
  // destroyed outside the lock.
  void close() noexcept {
    static_assert(std::is_nothrow_move_constructible_v<T>);
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
    }
    state_->not_full.notify_all();
    for (;;) {
      std::optional<T> left;
      {
        std::lock_guard lock(state_->mutex);
        if (!state_->queue.empty()) {
          left.emplace(std::move(state_->queue.front()));
          state_->queue.pop_front();
        } else if (state_->last) {
          left.emplace(std::move(*state_->last));
          state_->last.reset();
        } else {
          break;
        }
      }
    }
    state_.reset();
  }

 private:
  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<channel_detail::State<T>>(capacity);
  Sender<T> tx(state);
  Receiver<T> rx(std::move(state));
  return {std::move(tx), std::move(rx)};
}

}  // namespace vantrel::api
