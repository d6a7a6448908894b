#pragma once

#include <algorithm>
#include <vector>

namespace tarnvel_routing::search {

// A binary min-heap over storage that the search borrows (kept per thread
// between searches), so that a search reuses the memory the last one grew
// instead of growing its own. `Later(a, b)` tells whether a leaves after b.
// Entries leave in exactly the order std::priority_queue with the same
// comparison gives: both run std::push_heap and std::pop_heap.
template <typename Entry, typename Later>
class BorrowedHeap {
 public:
  explicit BorrowedHeap(std::vector<Entry>& storage) : items_(storage) { items_.clear(); }

  bool empty() const { return items_.empty(); }
  const Entry& top() const { return items_.front(); }
  void push(const Entry& entry) {
    items_.push_back(entry);
    std::push_heap(items_.begin(), items_.end(), Later{});
  }
  void pop() {
    std::pop_heap(items_.begin(), items_.end(), Later{});
    items_.pop_back();
  }

 private:
  std::vector<Entry>& items_;
};

}  // namespace tarnvel_routing::search
