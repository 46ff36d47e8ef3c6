// The channel, the worker pool and the ordered stream, driven by stub page
// work (no documents): order, back-pressure, errors in order, early drops.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api/channel.h"
#include "api/ordered_stream.h"
#include "api/worker_pool.h"

namespace vantrel::api {
namespace {

using namespace std::chrono_literals;

// Waits up to `limit` for `cond`.
template <class Cond>
bool eventually(Cond cond, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::vector<std::size_t> iota(std::size_t n) {
  std::vector<std::size_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

TEST(Channel, BlocksWhenFullAndDisconnectsAfterLastSender) {
  auto [tx, rx] = make_channel<int>(2);
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(tx.send(2));
  std::atomic<bool> third_sent{false};
  std::thread t([&, tx2 = tx]() mutable {
    third_sent = tx2.send(3);
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(third_sent.load());  // blocked: the channel holds two
  tx.reset();                       // the thread's copy still sends
  EXPECT_EQ(rx.recv(), 1);
  t.join();
  EXPECT_TRUE(third_sent.load());
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), 3);
  EXPECT_EQ(rx.recv(), std::nullopt);  // every sender gone, nothing left
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, SendFailsWhileBlockedWhenReceiverGoesAndQueuedValuesAreFreed) {
  auto counter = std::make_shared<int>(0);
  auto [tx, rx] = make_channel<std::shared_ptr<int>>(1);
  ASSERT_TRUE(tx.send(counter));
  std::atomic<int> result{-1};
  std::thread t([&] { result = tx.send(counter) ? 1 : 0; });
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(result.load(), -1);
  EXPECT_EQ(counter.use_count(), 3);  // ours, the queued one, the blocked one
  {
    auto gone = std::move(rx);
  }
  t.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(counter.use_count(), 1);  // queued value destroyed with the receiver
  EXPECT_FALSE(tx.send(counter));
  EXPECT_FALSE(tx.receiver_alive());
}

TEST(Channel, TryRecvNeverWaitsAndFreesASlotForABlockedSender) {
  using Poll = Receiver<int>::Poll;
  auto [tx, rx] = make_channel<int>(1);
  std::optional<int> out;
  EXPECT_EQ(rx.try_recv(out), Poll::Empty);
  EXPECT_FALSE(out);
  ASSERT_TRUE(tx.send(1));
  std::thread t([&] { EXPECT_TRUE(tx.send(2)); });  // blocks: the channel is full
  EXPECT_EQ(rx.try_recv(out), Poll::Value);
  EXPECT_EQ(out, 1);
  t.join();  // the freed slot let the sender go on
  tx.reset();
  out.reset();
  EXPECT_EQ(rx.try_recv(out), Poll::Value);  // a value left behind the last sender still comes
  EXPECT_EQ(out, 2);
  EXPECT_EQ(rx.try_recv(out), Poll::Disconnected);
  Receiver<int> none;
  EXPECT_EQ(none.try_recv(out), Poll::Disconnected);
}

TEST(WorkerPool, RunsTheJobOnEveryThreadAndKeepsFaultsOnTheirThread) {
  WorkerPool pool(4);
  ASSERT_EQ(pool.size(), 4u);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::atomic<int>> hits(4);
    std::set<std::thread::id> ids;
    std::mutex m;
    auto fault = pool.run([&](std::size_t w) {
      hits[w]++;
      std::lock_guard lock(m);
      ids.insert(std::this_thread::get_id());
    });
    EXPECT_FALSE(fault);
    for (auto& h : hits) EXPECT_EQ(h.load(), 1);
    EXPECT_EQ(ids.size(), 4u);
  }
  // A throwing worker neither terminates the process nor stops the others.
  std::atomic<int> finished{0};
  auto fault = pool.run([&](std::size_t w) {
    if (w == 2) throw std::logic_error("boom");
    if (w == 3) throw PdfError::syntax("bad page");
    finished++;
  });
  ASSERT_TRUE(fault);
  // Whichever thread failed first: its own error, or the fault's text.
  EXPECT_TRUE(fault->kind() == ErrorKind::SyntaxError || fault->text() == "worker fault: boom") << fault->display();
  EXPECT_EQ(finished.load(), 2);
  // Still usable afterwards.
  EXPECT_FALSE(pool.run([](std::size_t) {}));
}

TEST(WorkerPool, CursorHandsOutEveryPositionOnce) {
  WorkerPool pool(8);
  PageCursor cursor(10000);
  std::vector<std::atomic<int>> seen(10000);
  pool.run([&](std::size_t) {
    while (auto p = cursor.claim()) seen[*p]++;
  });
  for (auto& s : seen) ASSERT_EQ(s.load(), 1);
  EXPECT_FALSE(cursor.claim());
}

TEST(FaultConversion, NonPdfErrorsBecomeDecodeErrorsAndMemoryStaysMemory) {
  try {
    throw std::bad_alloc();
  } catch (...) {
    // Never the error of a damaged file: the caller raises it as out of memory.
    PdfError e = current_exception_as_error();
    EXPECT_EQ(e.kind(), ErrorKind::OutOfMemory);
    EXPECT_EQ(e.display(), "out of memory");
  }
  try {
    throw std::runtime_error("boom");
  } catch (...) {
    PdfError e = current_exception_as_error();
    EXPECT_EQ(e.kind(), ErrorKind::DecodeError);
    EXPECT_EQ(e.text(), "worker fault: boom");
  }
  try {
    throw PdfError::invalid_argument("x");
  } catch (...) {
    EXPECT_EQ(current_exception_as_error().kind(), ErrorKind::InvalidArgument);
  }
}

// Stub page work: the page index as text, after a random short delay, so
// results arrive out of order.
PageWork<std::string> text_work(std::atomic<int>* calls = nullptr) {
  return [calls](std::size_t idx, arena::PageArena& arena) -> PageResult<std::string> {
    arena.reset();
    if (calls) (*calls)++;
    thread_local std::minstd_rand rng(std::hash<std::thread::id>()(std::this_thread::get_id()));
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 300));
    return "page " + std::to_string(idx) + " " + std::string(arena.intern("x").value, 'x');
  };
}

std::vector<std::string> drain(OrderedStream<std::string>& s) {
  std::vector<std::string> out;
  while (auto item = s.next_indexed()) {
    if (auto* e = std::get_if<PdfError>(&item->second)) {
      out.push_back("error " + std::to_string(item->first) + ": " + e->text());
    } else {
      out.push_back(std::get<std::string>(item->second));
    }
  }
  return out;
}

// Threads that cannot start are none of the caller's concern: the work runs
// on those that did, or on the caller's own thread; only where nothing can
// run (a thread of its own is all a task has) is it out of memory.
TEST(ThreadStartFailure, WorkRunsOnTheThreadsThatStarted) {
  struct Reset {
    ~Reset() { set_thread_starts_for_tests(std::nullopt); }
  } reset;
  std::vector<std::size_t> order;
  std::vector<std::string> want;
  for (std::size_t i = 0; i < 30; ++i) {
    order.push_back(i * 3);
    want.push_back("page " + std::to_string(i * 3) + " x");
  }
  for (std::size_t allowed : {0u, 1u, 2u}) {
    SCOPED_TRACE(allowed);
    set_thread_starts_for_tests(allowed);
    {
      WorkerPool pool(4);
      EXPECT_EQ(pool.size(), std::max<std::size_t>(allowed, 1));
      std::set<std::thread::id> ids;
      std::mutex m;
      EXPECT_FALSE(pool.run([&](std::size_t) {
        std::lock_guard lock(m);
        ids.insert(std::this_thread::get_id());
      }));
      EXPECT_EQ(ids.size(), pool.size());
      EXPECT_EQ(ids.count(std::this_thread::get_id()), allowed == 0 ? 1u : 0u);
    }
    // The stream's producer takes the first start, its pool the others.
    set_thread_starts_for_tests(allowed);
    auto s = start_ordered_stream<std::string>(order, 4, text_work());
    EXPECT_EQ(drain(s), want);
    s.wait_for_workers();
  }
  set_thread_starts_for_tests(0);
  EXPECT_FALSE(try_spawn_detached([] {}));
  EXPECT_THROW(spawn_detached([] {}), std::bad_alloc);
  // A stream run on the consumer's thread still stops where it is dropped.
  std::atomic<int> calls{0};
  {
    auto s = start_ordered_stream<std::string>(order, 4, text_work(&calls));
    ASSERT_TRUE(s.next_indexed());
    s.cancel();
    EXPECT_FALSE(s.next_indexed());
  }
  EXPECT_EQ(calls.load(), 1);
}

TEST(OrderedStream, SameResultsInOrderWhateverTheThreadCount) {
  std::vector<std::size_t> order = {0, 2, 3, 7, 8, 9, 15, 40, 41, 99};
  for (std::size_t i = 100; i < 400; ++i) order.push_back(i);
  std::vector<std::string> want;
  for (std::size_t i : order) want.push_back("page " + std::to_string(i) + " x");
  for (std::size_t threads : {1u, 2u, 8u}) {
    auto s = start_ordered_stream<std::string>(order, threads, text_work());
    EXPECT_EQ(drain(s), want) << threads << " threads";
    EXPECT_EQ(s.next_indexed(), std::nullopt);
    EXPECT_TRUE(eventually([&] { return s.producer().expired(); }));
  }
}

// Counts the worker threads that ran a page and those that have ended.
std::atomic<int> g_workers_started{0};
std::atomic<int> g_workers_ended{0};
struct WorkerExitWatch {
  WorkerExitWatch() { ++g_workers_started; }
  ~WorkerExitWatch() {
    // Ends well after its last page reached the consumer.
    std::this_thread::sleep_for(20ms);
    ++g_workers_ended;
  }
};

TEST(OrderedStream, WaitForWorkersReturnsOnlyOnceEveryWorkerEnded) {
  for (std::size_t threads : {1u, 4u, 8u}) {
    g_workers_started = 0;
    g_workers_ended = 0;
    PageWork<std::string> work = [](std::size_t idx, arena::PageArena&) -> PageResult<std::string> {
      thread_local WorkerExitWatch watch;
      return "page " + std::to_string(idx);
    };
    auto s = start_ordered_stream<std::string>(iota(64), threads, work);
    EXPECT_EQ(drain(s).size(), 64u);
    s.wait_for_workers();
    EXPECT_GE(g_workers_started.load(), 1);
    EXPECT_EQ(g_workers_ended.load(), g_workers_started.load()) << threads << " threads";
    s.wait_for_workers();  // at the end already: returns at once
    EXPECT_EQ(s.next_indexed(), std::nullopt);
  }
}

TEST(OrderedStream, EmptyOrderEndsAtOnce) {
  std::atomic<int> calls{0};
  auto s = start_ordered_stream<std::string>({}, 4, text_work(&calls));
  EXPECT_EQ(s.next_indexed(), std::nullopt);
  EXPECT_TRUE(eventually([&] { return s.producer().expired(); }));
  EXPECT_EQ(calls.load(), 0);
}

TEST(OrderedStream, FailingPageArrivesInOrderAfterEarlierPages) {
  for (std::size_t threads : {1u, 3u, 8u}) {
    std::atomic<int> calls{0};
    PageWork<std::string> work = [&calls](std::size_t idx, arena::PageArena&) -> PageResult<std::string> {
      calls++;
      if (idx == 3) return PdfError::invalid_argument("page index out of range");
      if (idx == 5) throw std::runtime_error("not reached in order");
      if (idx < 3) std::this_thread::sleep_for(5ms);  // later pages finish first
      return "page " + std::to_string(idx);
    };
    auto s = start_ordered_stream<std::string>(iota(10), threads, work);
    EXPECT_EQ(drain(s), (std::vector<std::string>{"page 0", "page 1", "page 2",
                                                   "error 3: page index out of range"}));
    EXPECT_EQ(s.next_indexed(), std::nullopt);  // after an error, the end
    EXPECT_TRUE(eventually([&] { return s.producer().expired(); }));
  }
}

TEST(OrderedStream, ThrownFaultBecomesAnErrorResult) {
  PageWork<std::string> work = [](std::size_t idx, arena::PageArena&) -> PageResult<std::string> {
    if (idx == 1) throw std::length_error("Failed to get or intern string");
    return std::to_string(idx);
  };
  auto s = start_ordered_stream<std::string>(iota(3), 2, work);
  EXPECT_EQ(drain(s), (std::vector<std::string>{"0", "error 1: worker fault: Failed to get or intern string"}));
}

// A stream that is cancelled, or that delivered its first error, lives on
// in its owner's hands; workers blocked on its full channel must still end.
TEST(OrderedStream, CancelOrFirstErrorWithWorkersBlockedOnAFullChannelStopsThem) {
  for (const bool by_error : {false, true}) {
    std::atomic<int> calls{0};
    PageWork<std::string> plain = text_work(&calls);
    PageWork<std::string> work = [&](std::size_t idx, arena::PageArena& arena) -> PageResult<std::string> {
      if (by_error && idx == 0) {
        // Page 0 comes last, once the others have filled the channel.
        eventually([&] { return calls.load() >= int(kStreamChannelCapacity) + 8; });
        ++calls;
        return PdfError::syntax("bad page");
      }
      return plain(idx, arena);
    };
    auto s = start_ordered_stream<std::string>(iota(5000), 8, work);
    std::size_t parked = 0;
    if (by_error) {
      auto first = s.next_indexed();
      ASSERT_TRUE(first);
      EXPECT_TRUE(std::holds_alternative<PdfError>(first->second));
    } else {
      ASSERT_TRUE(s.next_indexed());
      ASSERT_TRUE(eventually([&] { return calls.load() >= int(kStreamChannelCapacity) + 8; }));
      std::this_thread::sleep_for(20ms);
      // Pages that overtook page 0 left the channel and made room for more.
      parked = s.buffered();
      s.cancel();
    }
    EXPECT_EQ(s.next_indexed(), std::nullopt);
    EXPECT_TRUE(eventually([&] { return s.producer().expired(); }, 5s)) << "by_error=" << by_error;
    // While it waited for page 0 the stream parked what came first, so only
    // a cancel bounds the pages run.
    if (!by_error) {
      EXPECT_LE(calls.load(), int(kStreamChannelCapacity) + 1 + int(parked) + 2 * 8);
    }
  }
}

TEST(OrderedStream, DropWithWorkersBlockedOnAFullChannelStopsThemPromptly) {
  std::atomic<int> calls{0};
  std::weak_ptr<const void> producer;
  std::size_t parked = 0;
  {
    auto s = start_ordered_stream<std::string>(iota(5000), 8, text_work(&calls));
    auto first = s.next_indexed();
    ASSERT_TRUE(first);
    // Let the workers fill the channel and block in their sends.
    ASSERT_TRUE(eventually([&] { return calls.load() >= int(kStreamChannelCapacity) + 8; }));
    std::this_thread::sleep_for(20ms);
    producer = s.producer();
    EXPECT_FALSE(producer.expired());
    // Pages that overtook page 0 were taken off the channel while the first
    // next() waited, and made room for as many more.
    parked = s.buffered();
  }
  EXPECT_TRUE(eventually([&] { return producer.expired(); }, 5s));
  // Every worker stopped after at most the page in hand.
  EXPECT_LE(calls.load(), int(kStreamChannelCapacity) + 1 + int(parked) + 2 * 8);
}

TEST(OrderedStream, DropBeforeFirstNextDeliversNothingAndEnds) {
  std::atomic<int> calls{0};
  std::weak_ptr<const void> producer;
  {
    auto s = start_ordered_stream<std::string>(iota(100000), 4, text_work(&calls));
    producer = s.producer();
  }
  EXPECT_TRUE(eventually([&] { return producer.expired(); }, 5s));
  EXPECT_LT(calls.load(), 1000);
}

TEST(OrderedStream, CancelEndsTheStreamAndStopsWorkers) {
  std::atomic<int> calls{0};
  auto s = start_ordered_stream<std::string>(iota(100000), 4, text_work(&calls));
  ASSERT_TRUE(s.next_indexed());
  s.cancel();
  EXPECT_EQ(s.next_indexed(), std::nullopt);
  EXPECT_TRUE(eventually([&] { return s.producer().expired(); }, 5s));
  EXPECT_LT(calls.load(), 1000);
}

// The senders all went before the wanted page came, and nobody cancelled:
// an error, never a quiet (truncated) end.
TEST(OrderedStream, SendersGoneBeforeTheWantedPageIsAnError) {
  using S = OrderedStream<std::string>;
  auto [tx, rx] = make_channel<S::Message>(10);
  auto control = std::make_shared<StreamControl>();
  ASSERT_TRUE(tx.send(S::Message{2, std::string("two")}));
  ASSERT_TRUE(tx.send(S::Message{0, std::string("zero")}));
  {
    std::lock_guard lock(control->mutex);
    control->fault = PdfError::decode("worker fault: out of memory");
  }
  tx.reset();
  S s(std::move(rx), {0, 1, 2}, control, {});
  EXPECT_EQ(drain(s), (std::vector<std::string>{
                          "zero", "error 1: result stream ended before page index 1 was delivered: "
                                  "decode error: worker fault: out of memory"}));
  EXPECT_TRUE(control->cancel.load());
  EXPECT_EQ(s.next_indexed(), std::nullopt);
}

// A producer that ran out of memory ends the stream with that, not with the
// error of a damaged stream.
TEST(OrderedStream, ProducerOutOfMemoryStaysOutOfMemory) {
  using S = OrderedStream<std::string>;
  auto [tx, rx] = make_channel<S::Message>(10);
  auto control = std::make_shared<StreamControl>();
  {
    std::lock_guard lock(control->mutex);
    control->fault = PdfError::out_of_memory();
  }
  tx.reset();
  S s(std::move(rx), {0}, control, {});
  auto r = s.next_indexed();
  ASSERT_TRUE(r);
  const auto* e = std::get_if<PdfError>(&r->second);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind(), ErrorKind::OutOfMemory);
}

TEST(OrderedStream, ResultsOfOneIndexKeepTheLatest) {
  using S = OrderedStream<std::string>;
  auto [tx, rx] = make_channel<S::Message>(10);
  ASSERT_TRUE(tx.send(S::Message{1, std::string("old")}));
  ASSERT_TRUE(tx.send(S::Message{1, std::string("new")}));
  ASSERT_TRUE(tx.send(S::Message{0, std::string("zero")}));
  tx.reset();
  S s(std::move(rx), {0, 1}, std::make_shared<StreamControl>(), {});
  EXPECT_EQ(drain(s), (std::vector<std::string>{"zero", "new"}));
}

}  // namespace
}  // namespace vantrel::api
