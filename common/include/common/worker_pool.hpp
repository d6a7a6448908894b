#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace common {

// A fixed set of threads that run posted jobs in the order they were
// posted. CPU-bound work goes here so that the threads that serve network
// events never wait for it. Destruction runs every job still queued, then
// joins the threads.
class WorkerPool {
 public:
  // `threads` of 0 means one per processor core (at least one).
  explicit WorkerPool(std::size_t threads = 0);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  void post(std::function<void()> job);

  std::size_t thread_count() const noexcept { return threads_.size(); }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace common
