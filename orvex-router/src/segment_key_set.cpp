/*
 * Implements SegmentKeySet's open addressing. mix hashes a key, position_of probes linearly to the
 * key's slot or the first free one, insert fills that slot, and grow doubles the array and
 * reinserts. Growth keeps at most half the slots used, so a probe always reaches a free slot.
 */
#include "segment_key_set.hpp"

#include <algorithm>
#include <bit>
#include <utility>

namespace orvex_router {
namespace {

constexpr std::size_t kMinimumSlots = 64;

std::size_t mix(const SegmentKey& key) {
  // Multiplicative hashing of the two node indices and the rank; the high
  // bits of the product are the well-mixed ones.
  std::uint64_t bits = (std::uint64_t{key.low} << 32) | key.high;
  bits ^= std::uint64_t{key.rank} * 0x9e3779b97f4a7c15ULL;
  bits *= 0xbf58476d1ce4e5b9ULL;
  return static_cast<std::size_t>(bits ^ (bits >> 31));
}

}  // namespace

// bit_ceil keeps the slot count a power of two, which the mask in position_of needs; expected 100
// gives bit_ceil(200) = 256 slots.
SegmentKeySet::SegmentKeySet(std::size_t expected)
    : slots_(std::max(kMinimumSlots, std::bit_ceil(expected * 2))) {}

bool SegmentKeySet::insert(const SegmentKey& key) {
  Slot& slot = slots_[position_of(key)];
  // position_of stops on the key's own slot when it is present, so a used slot here means a
  // duplicate.
  if (slot.used) {
    return false;
  }
  slot = Slot{key, true};
  // With 64 slots the 33rd key makes size_ * 2 = 66 > 64 and doubles the table to 128.
  if (++size_ * 2 > slots_.size()) {
    grow();
  }
  return true;
}

std::size_t SegmentKeySet::position_of(const SegmentKey& key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t position = mix(key) & mask;
  while (slots_[position].used && !(slots_[position].key == key)) {
    position = (position + 1) & mask;
  }
  return position;
}

void SegmentKeySet::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  // After the swap slots_ is the new empty, doubled array and old holds the entries to reinsert.
  std::swap(old, slots_);
  for (const Slot& slot : old) {
    if (slot.used) {
      slots_[position_of(slot.key)] = slot;
    }
  }
}

}  // namespace orvex_router
