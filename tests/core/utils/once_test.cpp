/*
 * Tests that Once::call runs its function exactly once while eight threads race on it, with every
 * caller returning only after that run has finished, and that a run which throws leaves the work
 * undone so the next call runs it.
 */
#include "utils/once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace {

using vantrel::utils::Once;

TEST(Once, RunsOnceWhileTheOthersWait) {
  Once once;
  std::atomic<int> runs{0};
  std::atomic<int> saw_done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      once.call([&] {
        std::this_thread::yield();
        runs.fetch_add(1);
      });
      // Nobody returns before the work is done.
      if (runs.load() == 1) saw_done.fetch_add(1);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(saw_done.load(), 8);
}

TEST(Once, AnExceptionLeavesTheWorkForTheNextCaller) {
  Once once;
  int runs = 0;
  EXPECT_THROW(once.call([&] {
    ++runs;
    throw std::bad_alloc();
  }),
               std::bad_alloc);
  once.call([&] { ++runs; });
  once.call([&] { ++runs; });
  EXPECT_EQ(runs, 2);
}

}  // namespace
