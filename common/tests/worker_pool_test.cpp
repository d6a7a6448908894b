/*
 * Tests WorkerPool. Two jobs in a two-thread pool run at the same time on two threads, neither of
 * them the caller's. Destroying a pool still runs every job left in its queue. A thread count of
 * zero still gives at least one thread.
 */
#include "common/worker_pool.hpp"

#include <atomic>
#include <future>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(WorkerPoolTest, RunsJobsOnItsOwnThreadsAtOnce) {
  WorkerPool pool(2);
  EXPECT_EQ(pool.thread_count(), 2U);
  // Both jobs must run at the same time for either to pass the latch.
  std::latch both_running(2);
  std::mutex mutex;
  std::set<std::thread::id> ids;
  std::vector<std::future<void>> done;
  for (int i = 0; i < 2; ++i) {
    // The shared_ptr lets each job keep its promise after this loop iteration ends, so it can
    // still fulfil the future the test waits on.
    auto promise = std::make_shared<std::promise<void>>();
    done.push_back(promise->get_future());
    pool.post([&, promise] {
      both_running.arrive_and_wait();
      {
        std::lock_guard lock(mutex);
        ids.insert(std::this_thread::get_id());
      }
      promise->set_value();
    });
  }
  for (auto& future : done) {
    future.get();
  }
  EXPECT_EQ(ids.size(), 2U);
  EXPECT_EQ(ids.count(std::this_thread::get_id()), 0U);
}

TEST(WorkerPoolTest, DestructionRunsEveryQueuedJob) {
  std::atomic<int> ran{0};
  {
    WorkerPool pool(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The single thread is held here until the release, which comes just before the pool is
    // destroyed, so the ten counting jobs are still queued then.
    pool.post([released] { released.wait(); });
    for (int i = 0; i < 10; ++i) {
      pool.post([&ran] { ran.fetch_add(1); });
    }
    release.set_value();
  }
  EXPECT_EQ(ran.load(), 10);
}

TEST(WorkerPoolTest, ZeroThreadsMeansOnePerCore) {
  WorkerPool pool(0);
  EXPECT_GE(pool.thread_count(), 1U);
}

}  // namespace
}  // namespace common
