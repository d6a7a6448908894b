// The heap over per-thread storage must hand out entries in the order of
// std::priority_queue with the same comparison, ties included, also when
// the storage still holds a previous search's entries.

#include "search_heap.hpp"

#include <queue>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tarnvel_routing::search {
namespace {

using Entry = std::pair<double, int>;  // (key, tag); the tag tells tied entries apart

struct LaterKey {
  bool operator()(const Entry& a, const Entry& b) const { return a.first > b.first; }
};

TEST(BorrowedHeapTest, PopsInPriorityQueueOrder) {
  std::vector<Entry> storage{{-1.0, -1}, {-2.0, -2}};  // left over from an earlier search
  std::mt19937 random(3);
  std::uniform_int_distribution<int> key(0, 20);  // many equal keys
  for (int search = 0; search < 3; ++search) {
    BorrowedHeap<Entry, LaterKey> heap(storage);
    std::priority_queue<Entry, std::vector<Entry>, LaterKey> model;
    for (int i = 0; i < 500; ++i) {
      if (key(random) < 14) {
        const Entry entry{static_cast<double>(key(random)), i};
        heap.push(entry);
        model.push(entry);
      } else if (!model.empty()) {
        ASSERT_FALSE(heap.empty());
        EXPECT_EQ(heap.top(), model.top());
        heap.pop();
        model.pop();
      }
    }
    while (!model.empty()) {
      ASSERT_FALSE(heap.empty());
      EXPECT_EQ(heap.top(), model.top());
      heap.pop();
      model.pop();
    }
    EXPECT_TRUE(heap.empty());
  }
}

}  // namespace
}  // namespace tarnvel_routing::search
