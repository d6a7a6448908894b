#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvex_router {

// (smaller node, larger node, class rank): one map segment per road and class.
struct SegmentKey {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  std::uint8_t rank = 0;
  friend bool operator==(const SegmentKey&, const SegmentKey&) = default;
};

// The segment keys taken in one GetRoadSegments call: open addressing with
// linear probing in one flat array, so that a call of tens of thousands of
// candidates allocates a handful of times instead of once per key.
class SegmentKeySet {
 public:
  // Room for about `expected` keys before the first growth.
  explicit SegmentKeySet(std::size_t expected);

  // Adds the key; false when it was there already.
  bool insert(const SegmentKey& key);

 private:
  struct Slot {
    SegmentKey key;
    bool used = false;
  };

  std::size_t position_of(const SegmentKey& key) const;
  void grow();

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace orvex_router
