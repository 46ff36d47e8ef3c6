// The channel, the worker pool and the ordered stream, driven by stub page
// work (no documents): order, back-pressure, errors in order, early drops.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "api/channel.h"
#include "api/ordered_stream.h"
#include "api/worker_pool.h"
#include "sync_util.h"

namespace vantrel::api {
namespace {

using test::eventually;

std::vector<std::size_t> iota(std::size_t n) {
  std::vector<std::size_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

TEST(Channel, BlocksWhenFullAndDisconnectsAfterLastSender) {
  auto [tx, rx] = make_channel<int>(2);
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(tx.send(2));
  EXPECT_EQ(rx.blocked_senders(), 0u);
  std::atomic<bool> third_sent{false};
  std::thread t([&, tx2 = tx]() mutable {
    third_sent = tx2.send(3);
  });
  EXPECT_TRUE(eventually([&] { return rx.blocked_senders() == 1; }));
  EXPECT_FALSE(third_sent.load());  // blocked: the channel holds two
  EXPECT_EQ(rx.queued(), 2u);
  tx.reset();                       // the thread's copy still sends
  EXPECT_EQ(rx.recv(), 1);
  t.join();
  EXPECT_TRUE(third_sent.load());
  EXPECT_EQ(rx.blocked_senders(), 0u);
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
  EXPECT_TRUE(eventually([&] { return rx.blocked_senders() == 1; }));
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
  std::thread t([&] { EXPECT_TRUE(tx.send(2)); });
  EXPECT_TRUE(eventually([&] { return rx.blocked_senders() == 1; }));  // the channel is full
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

// Stub page work: the page index as text.
PageWork<std::string> text_work(std::atomic<int>* calls = nullptr) {
  return [calls](std::size_t idx, arena::PageArena& arena) -> PageResult<std::string> {
    arena.reset();
    if (calls) (*calls)++;
    return "page " + std::to_string(idx) + " " + std::string(arena.intern("x").value, 'x');
  };
}

// text_work where each page at an even position of `order` waits until the
// page after it has been run, so that later pages come first and the stream
// has to put them back in order. With one thread nobody could run the later
// page, so nothing waits. Never stuck: the page after the lowest waiting one
// was claimed before any later waiting page, by a worker that is running it
// or has run it.
PageWork<std::string> later_pages_first(const std::vector<std::size_t>& order, std::size_t threads) {
  std::map<std::size_t, std::size_t> waits_for;
  if (threads > 1)
    for (std::size_t pos = 0; pos + 1 < order.size(); pos += 2) waits_for[order[pos]] = order[pos + 1];
  auto ran = std::make_shared<test::Events>();
  return [ran, waits_for, plain = text_work()](std::size_t idx, arena::PageArena& arena) -> PageResult<std::string> {
    if (auto it = waits_for.find(idx); it != waits_for.end()) {
      EXPECT_TRUE(ran->wait(it->second));
    }
    PageResult<std::string> r = plain(idx, arena);
    ran->raise(idx);
    return r;
  };
}

// What the stopping tests' page work shares with the test.
struct FirstPageFirst {
  std::atomic<int> calls{0};  // pages run
  std::mutex mutex;
  std::optional<std::thread::id> first_worker;
  test::Events first_sent;
};

// Stub page work for the stopping tests: pages after the first wait until
// page 0's result is in the channel, which the worker that ran page 0 knows
// once it comes back for another page (a test that stops the stream as soon
// as it has page 0 raises first_sent itself: that worker may not come back).
// Page 0 then leads the channel and nothing is parked, so what has run at
// any point is known exactly. Page 0 fails when `first_fails`.
PageWork<std::string> first_page_first(std::shared_ptr<FirstPageFirst> f, bool first_fails = false) {
  return [f, first_fails](std::size_t idx, arena::PageArena&) -> PageResult<std::string> {
    ++f->calls;
    std::unique_lock lock(f->mutex);
    if (idx == 0) {
      f->first_worker = std::this_thread::get_id();
      if (first_fails) return PdfError::syntax("bad page");
      return std::string("page 0");
    }
    const bool back = f->first_worker == std::this_thread::get_id();
    lock.unlock();
    if (back) f->first_sent.raise();
    EXPECT_TRUE(f->first_sent.wait());
    return "page " + std::to_string(idx);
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

#ifdef VANTREL_TEST_HOOKS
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

// A thread that started but could not get its thread-local storage ends at
// once and counts as not started.
TEST(ThreadStartFailure, AThreadWithoutStorageIsNotStarted) {
  struct Reset {
    ~Reset() { set_thread_storage_claims_fail_for_tests(false); }
  } reset;
  EXPECT_TRUE(claim_thread_storage());
  set_thread_storage_claims_fail_for_tests(true);
  std::atomic<int> ran{0};
  EXPECT_THROW(start_thread([&] { ++ran; }), std::system_error);
  EXPECT_FALSE(try_spawn_detached([&] { ++ran; }));
  {
    WorkerPool pool(4);
    const std::thread::id caller = std::this_thread::get_id();
    EXPECT_FALSE(pool.run([&](std::size_t) {
      EXPECT_TRUE(std::this_thread::get_id() == caller);
      ++ran;
    }));
  }
  EXPECT_EQ(ran.load(), 1);
  set_thread_storage_claims_fail_for_tests(false);
  std::thread t = start_thread([&] { ++ran; });
  t.join();
  EXPECT_EQ(ran.load(), 2);
}

#endif  // VANTREL_TEST_HOOKS

TEST(OrderedStream, SameResultsInOrderWhateverTheThreadCount) {
  std::vector<std::size_t> order = {0, 2, 3, 7, 8, 9, 15, 40, 41, 99};
  for (std::size_t i = 100; i < 400; ++i) order.push_back(i);
  std::vector<std::string> want;
  for (std::size_t i : order) want.push_back("page " + std::to_string(i) + " x");
  for (std::size_t threads : {1u, 2u, 8u}) {
    auto s = start_ordered_stream<std::string>(order, threads, later_pages_first(order, threads));
    EXPECT_EQ(drain(s), want) << threads << " threads";
    EXPECT_EQ(s.next_indexed(), std::nullopt);
    EXPECT_TRUE(eventually([&] { return s.producer().expired(); }));
  }
}

// Counts the worker threads that ran a page and those that have ended.
std::atomic<int> g_workers_started{0};
std::atomic<int> g_workers_ended{0};
// The stream of the round, and the event the test raises once it has every
// page of the round.
std::atomic<const OrderedStream<std::string>*> g_stream{nullptr};
test::Events g_all_taken;
std::atomic<std::size_t> g_round{0};
struct WorkerExitWatch {
  WorkerExitWatch() { ++g_workers_started; }
  ~WorkerExitWatch() {
    // A worker ends only once the consumer, with every page, is waiting for
    // the workers: a wait that returned on the last page, or at any time
    // before the workers' end, finds them still running.
    EXPECT_TRUE(g_all_taken.wait(round));
    EXPECT_TRUE(eventually([] { return g_stream.load()->consumer_waiting(); }));
    ++g_workers_ended;
  }
  const std::size_t round = g_round.load();
};

TEST(OrderedStream, WaitForWorkersReturnsOnlyOnceEveryWorkerEnded) {
  for (std::size_t threads : {1u, 4u, 8u}) {
    g_workers_started = 0;
    g_workers_ended = 0;
    const std::size_t round = ++g_round;
    PageWork<std::string> work = [](std::size_t idx, arena::PageArena&) -> PageResult<std::string> {
      thread_local WorkerExitWatch watch;
      return "page " + std::to_string(idx);
    };
    auto s = start_ordered_stream<std::string>(iota(64), threads, work);
    g_stream = &s;
    EXPECT_EQ(drain(s).size(), 64u);
    g_all_taken.raise(round);
    s.wait_for_workers();
    EXPECT_GE(g_workers_started.load(), 1);
    EXPECT_EQ(g_workers_ended.load(), g_workers_started.load()) << threads << " threads";
    // (Should the wait have returned early, the workers still look at the stream.)
    eventually([] { return g_workers_ended.load() == g_workers_started.load(); });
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
    auto ran = std::make_shared<test::Events>();
    PageWork<std::string> work = [ran, threads](std::size_t idx, arena::PageArena&) -> PageResult<std::string> {
      // With other workers about, page 0 waits until the failing pages after
      // it have been run: their results come first and wait in the stream.
      if (idx == 0 && threads > 1) {
        EXPECT_TRUE(ran->wait(3));
        EXPECT_TRUE(ran->wait(5));
      }
      ran->raise(idx);
      if (idx == 3) return PdfError::invalid_argument("page index out of range");
      if (idx == 5) throw std::runtime_error("not reached in order");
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
  constexpr std::size_t kWorkers = 8;
  // The channel full and one page more in every worker's hand.
  const int full = int(kStreamChannelCapacity + kWorkers);
  for (const bool by_error : {false, true}) {
    auto f = std::make_shared<FirstPageFirst>();
    auto s = start_ordered_stream<std::string>(iota(5000), kWorkers, first_page_first(f, by_error));
    ASSERT_TRUE(eventually([&] { return s.blocked_senders() == kWorkers; }));
    EXPECT_EQ(f->calls.load(), full);
    auto first = s.next_indexed();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, 0u);
    EXPECT_EQ(std::holds_alternative<PdfError>(first->second), by_error);
    if (!by_error) {
      // The slot page 0 left lets one worker send and run one more page;
      // then every worker is blocked again.
      ASSERT_TRUE(eventually([&] { return s.blocked_senders() == kWorkers && f->calls.load() == full + 1; }));
      s.cancel();
    }
    EXPECT_EQ(s.next_indexed(), std::nullopt);
    EXPECT_TRUE(eventually([&] { return s.producer().expired(); })) << "by_error=" << by_error;
    // No page ran after the stop, but for the one the worker that page 0
    // let go may have begun before the first error stopped it.
    if (by_error) {
      EXPECT_LE(f->calls.load(), full + 1);
    } else {
      EXPECT_EQ(f->calls.load(), full + 1);
    }
  }
}

TEST(OrderedStream, DropWithWorkersBlockedOnAFullChannelStopsThemPromptly) {
  constexpr std::size_t kWorkers = 8;
  // Page 0 taken, the channel full and one page more in every worker's hand.
  const int full = int(1 + kStreamChannelCapacity + kWorkers);
  auto f = std::make_shared<FirstPageFirst>();
  std::weak_ptr<const void> producer;
  {
    auto s = start_ordered_stream<std::string>(iota(5000), kWorkers, first_page_first(f));
    auto first = s.next_indexed();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, 0u);
    ASSERT_TRUE(eventually([&] { return s.blocked_senders() == kWorkers && f->calls.load() == full; }));
    producer = s.producer();
    EXPECT_FALSE(producer.expired());
  }
  EXPECT_TRUE(eventually([&] { return producer.expired(); }));
  // Every worker stopped with the page in its hand: none ran after the drop.
  EXPECT_EQ(f->calls.load(), full);
}

// Every page that ran was sent, but for at most one per worker: the one in
// its hand when the stream stopped, or one it began just then.
TEST(OrderedStream, DropBeforeFirstNextDeliversNothingAndEnds) {
  constexpr std::size_t kWorkers = 4;
  std::atomic<int> calls{0};
  std::weak_ptr<const void> producer;
  {
    auto s = start_ordered_stream<std::string>(iota(100000), kWorkers, text_work(&calls));
    producer = s.producer();
  }
  EXPECT_TRUE(eventually([&] { return producer.expired(); }));
  // Nothing was taken, so no more than the channel holds were sent.
  EXPECT_LE(calls.load(), int(kStreamChannelCapacity + kWorkers));
}

TEST(OrderedStream, CancelEndsTheStreamAndStopsWorkers) {
  constexpr std::size_t kWorkers = 4;
  auto f = std::make_shared<FirstPageFirst>();
  auto s = start_ordered_stream<std::string>(iota(100000), kWorkers, first_page_first(f));
  ASSERT_TRUE(s.next_indexed());
  f->first_sent.raise();
  s.cancel();
  EXPECT_EQ(s.next_indexed(), std::nullopt);
  EXPECT_TRUE(eventually([&] { return s.producer().expired(); }));
  // Page 0 taken (nothing came before it), no more than the channel holds
  // sent, and one page more per worker.
  EXPECT_LE(f->calls.load(), int(1 + kStreamChannelCapacity + kWorkers));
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
