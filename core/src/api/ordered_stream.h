// The machinery of the ordered result streams (pages, tables): a detached
// producer thread runs a private WorkerPool whose workers claim positions of
// the page order one at a time, run the per-page work with their own page
// arena, and send (page index, result) through a bounded channel; the
// consumer's next() hands results out strictly in the order, parking early
// ones in a reorder buffer.
//
// Stopping: the shared cancel flag is set when the stream is dropped or
// cancelled, when a send fails (the stream is gone), and when the consumer
// meets the first error. Workers look at it before each claim and before
// each send, so after a drop each stops at the latest after the page in
// hand; dropping the receiving end also fails every blocked send at once.
// The stream never waits for the producer: the producer owns everything the
// workers read (the work, hence the document) and frees it when it ends.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "api/channel.h"
#include "api/worker_pool.h"
#include "arena/page_arena.h"
#include "error/error.h"

namespace vantrel::api {

// Results waiting in a stream's channel before the workers block.
inline constexpr std::size_t kStreamChannelCapacity = 50;

// One page's result: its value or the error it ended with.
template <class T>
using PageResult = std::variant<T, PdfError>;

// The work of one page on a worker thread: page index and the worker's
// arena (already holding whatever the previous page left; reset it first).
template <class T>
using PageWork = std::function<PageResult<T>(std::size_t page_index, arena::PageArena& arena)>;

// What the consumer and the producer share besides the channel.
struct StreamControl {
  std::atomic<bool> cancel{false};
  // Why the producer ended without running every worker to its end (a
  // fault outside any page), when it did.
  std::mutex mutex;
  std::optional<PdfError> fault;
};

// The stream's own message when its producer is gone before the wanted
// page arrived and nobody cancelled: a truncated result is never a success.
PdfError stream_truncated_error(std::size_t page_index, const std::optional<PdfError>& fault);

// Starts a detached thread running `body`; false when it cannot be
// started (`body` is dropped then).
bool try_spawn_detached(std::function<void()> body);
// The same for work that has no other thread to run on: a thread that
// cannot be started throws std::bad_alloc (memory, or the process's thread
// quota, has run out), never the error of a damaged file.
void spawn_detached(std::function<void()> body);

template <class T>
class OrderedStream {
 public:
  using Result = PageResult<T>;
  struct Message {
    std::size_t index;
    Result result;
  };

  // Makes the next result on the consumer's own thread; nothing at the end.
  using InlineWork = std::function<std::optional<Message>()>;

  OrderedStream() = default;
  OrderedStream(Receiver<Message> rx, std::vector<std::size_t> order, std::shared_ptr<StreamControl> control,
                std::weak_ptr<const void> producer)
      : rx_(std::move(rx)), order_(std::move(order)), control_(std::move(control)), producer_(std::move(producer)) {}
  // A stream without a producer thread: each next() does the work of the
  // next position of the order on the calling thread.
  OrderedStream(InlineWork work, std::vector<std::size_t> order, std::shared_ptr<StreamControl> control,
                std::weak_ptr<const void> producer)
      : order_(std::move(order)), control_(std::move(control)), producer_(std::move(producer)),
        inline_work_(std::move(work)) {}
  OrderedStream(OrderedStream&&) noexcept = default;
  OrderedStream& operator=(OrderedStream&& o) noexcept {
    if (this != &o) {
      stop_workers();
      rx_ = std::move(o.rx_);
      order_ = std::move(o.order_);
      next_pos_ = o.next_pos_;
      buffer_ = std::move(o.buffer_);
      done_ = o.done_;
      failed_ = o.failed_;
      cancelled_ = o.cancelled_;
      control_ = std::move(o.control_);
      producer_ = std::move(o.producer_);
      inline_work_ = std::move(o.inline_work_);
    }
    return *this;
  }
  // Sets the cancel flag; the receiving end then goes, failing every send.
  ~OrderedStream() { stop_workers(); }

  // The next result in order with its page index: a value, the first error
  // (after which the stream is finished), or nothing at the end.
  std::optional<std::pair<std::size_t, Result>> next_indexed() {
    if (failed_ || cancelled_) return std::nullopt;
    while (next_pos_ < order_.size()) {
      const std::size_t want = order_[next_pos_];
      if (auto it = buffer_.find(want); it != buffer_.end()) {
        Result r = std::move(it->second);
        buffer_.erase(it);
        return deliver(want, std::move(r));
      }
      if (done_) {
        // Every sender is gone and the wanted page never came.
        std::optional<PdfError> fault;
        {
          std::lock_guard lock(control_->mutex);
          fault = control_->fault;
        }
        return deliver(want, Result(stream_truncated_error(want, fault)));
      }
      std::optional<Message> m = inline_work_ ? inline_work_() : rx_.recv();
      if (!m) {
        done_ = true;
      } else if (m->index == want) {
        return deliver(want, std::move(m->result));
      } else {
        buffer_.insert_or_assign(m->index, std::move(m->result));
      }
    }
    return std::nullopt;
  }

  // Stops the workers; from now on next_indexed() gives the end. Closing
  // the receiving end matters as much as the flag: a worker already blocked
  // on a full channel only wakes when its send fails.
  void cancel() noexcept {
    cancelled_ = true;
    stop_workers();
    rx_.close();
    buffer_.clear();
  }

  // Blocks until the producer let go of the channel, which it does once its
  // workers have ended; results that still come meanwhile are parked. For a
  // consumer that took every page and wants the workers' memory freed.
  void wait_for_workers() {
    if (inline_work_) return;  // no worker runs but the consumer
    while (!done_ && !failed_ && !cancelled_) {
      std::optional<Message> m = rx_.recv();
      if (!m) {
        done_ = true;
      } else {
        buffer_.insert_or_assign(m->index, std::move(m->result));
      }
    }
  }

  const std::vector<std::size_t>& order() const noexcept { return order_; }
  // Results parked out of order (tests and diagnostics).
  std::size_t buffered() const noexcept { return buffer_.size(); }
  // Expires once the producer thread and its workers have ended and let go
  // of everything they held (tests and diagnostics).
  const std::weak_ptr<const void>& producer() const noexcept { return producer_; }

 private:
  std::optional<std::pair<std::size_t, Result>> deliver(std::size_t index, Result r) {
    ++next_pos_;
    if (std::holds_alternative<PdfError>(r)) {
      // Nothing is delivered after the first error: let blocked workers go.
      failed_ = true;
      stop_workers();
      rx_.close();
      buffer_.clear();
    }
    return std::pair<std::size_t, Result>(index, std::move(r));
  }

  void stop_workers() noexcept {
    if (control_) control_->cancel.store(true, std::memory_order_relaxed);
  }

  Receiver<Message> rx_;
  std::vector<std::size_t> order_;
  std::size_t next_pos_ = 0;
  std::map<std::size_t, Result> buffer_;
  bool done_ = false;
  bool failed_ = false;
  bool cancelled_ = false;
  std::shared_ptr<StreamControl> control_;
  std::weak_ptr<const void> producer_;
  InlineWork inline_work_;
};

namespace stream_detail {

// Everything the producer thread owns; the workers borrow it.
template <class T>
struct Producer {
  using Message = typename OrderedStream<T>::Message;

  Producer(std::size_t n, Sender<Message> s, std::vector<std::size_t> o, PageWork<T> w,
           std::shared_ptr<StreamControl> c)
      : workers(n), tx(std::move(s)), work_order(std::move(o)), cursor(work_order.size()), work(std::move(w)),
        control(std::move(c)) {}

  // The work of one claimed position: its result or the error it ended with.
  Message run_position(std::size_t pos, arena::PageArena& arena) {
    const std::size_t idx = work_order[pos];
    std::optional<PageResult<T>> result;
    try {
      result.emplace(work(idx, arena));
    } catch (...) {
      result.emplace(current_exception_as_error());
    }
    return Message{idx, std::move(*result)};
  }

  void worker_loop() {
    arena::PageArena arena;
    std::atomic<bool>& cancel = control->cancel;
    while (!cancel.load(std::memory_order_relaxed)) {
      const std::optional<std::size_t> pos = cursor.claim();
      if (!pos) return;
      Message m = run_position(*pos, arena);
      if (cancel.load(std::memory_order_relaxed)) return;
      if (!tx.send(std::move(m))) {
        cancel.store(true, std::memory_order_relaxed);
        return;
      }
    }
  }

  // The next position's result made on the calling thread, for a stream
  // whose producer thread could not start; nothing at the end or once
  // cancelled. Positions are claimed in order, so it is the one wanted.
  std::optional<Message> produce_one() {
    if (control->cancel.load(std::memory_order_relaxed)) return std::nullopt;
    const std::optional<std::size_t> pos = cursor.claim();
    if (!pos) return std::nullopt;
    if (!inline_arena) inline_arena = std::make_unique<arena::PageArena>();
    return run_position(*pos, *inline_arena);
  }

  void run() noexcept {
    try {
      // Built here rather than by the caller: the threads it cannot start
      // leave the work to those it did, or to this one.
      pool = std::make_unique<WorkerPool>(workers);
      if (std::optional<PdfError> fault = pool->run([this](std::size_t) { worker_loop(); })) {
        std::lock_guard lock(control->mutex);
        control->fault = std::move(fault);
      }
    } catch (...) {
      try {
        PdfError e = current_exception_as_error();
        std::lock_guard lock(control->mutex);
        control->fault = std::move(e);
      } catch (...) {
      }
    }
    // The pool's threads end first; then the channel disconnects, so a
    // consumer waiting for the end wakes, and only then is the work (and
    // with it the document) let go, which may take a while (a Python
    // buffer is released under the interpreter lock).
    pool.reset();
    tx.reset();
    work = nullptr;
  }

  const std::size_t workers;
  std::unique_ptr<WorkerPool> pool;
  std::unique_ptr<arena::PageArena> inline_arena;
  Sender<Message> tx;
  const std::vector<std::size_t> work_order;
  PageCursor cursor;
  PageWork<T> work;
  std::shared_ptr<StreamControl> control;
};

}  // namespace stream_detail

// Starts a stream over `order` with up to `thread_count` workers running
// `work`. Threads that cannot be started leave the work to those that did;
// when not even the producer thread starts, the consumer's own thread does
// the work, one position per next().
template <class T, class Stream = OrderedStream<T>>
Stream start_ordered_stream(std::vector<std::size_t> order, std::size_t thread_count, PageWork<T> work) {
  using Message = typename OrderedStream<T>::Message;
  auto [tx, rx] = make_channel<Message>(kStreamChannelCapacity);
  auto control = std::make_shared<StreamControl>();
  // No more workers than pages to claim.
  auto producer = std::make_shared<stream_detail::Producer<T>>(
      std::min(thread_count, std::max<std::size_t>(order.size(), 1)), std::move(tx), order, std::move(work), control);
  std::weak_ptr<const void> watch = producer;
  if (try_spawn_detached([producer]() mutable {
        producer->run();
        producer.reset();
      })) {
    return Stream(std::move(rx), std::move(order), std::move(control), std::move(watch));
  }
  typename OrderedStream<T>::InlineWork inline_work = [producer = std::move(producer)] {
    return producer->produce_one();
  };
  return Stream(std::move(inline_work), std::move(order), std::move(control), std::move(watch));
}

}  // namespace vantrel::api
