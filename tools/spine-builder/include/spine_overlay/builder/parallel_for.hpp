#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace spine_overlay::builder {

// Calls work(i) for every i in [0, count) on `threads` threads (at least
// one); each index is taken exactly once, in no particular order. Returns
// when all calls have returned. `work` must be safe to call concurrently.
template <typename Work>
void parallel_for(std::size_t count, unsigned threads, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto drain = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      work(i);
    }
  };
  std::vector<std::jthread> helpers;
  for (unsigned t = 1; t < threads; ++t) {
    helpers.emplace_back(drain);
  }
  drain();
}

}  // namespace spine_overlay::builder
