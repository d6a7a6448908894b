#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tarnvel_routing::search {

// A hash map from keys to labels for one search at a time, kept per thread:
// open addressing with linear probing in one flat array, reset in O(1) by
// generation stamps like StampedArray, so that a search pays for the states
// it visits and allocates only when it visits more than any search before
// it on the same thread (until release_above() gives the storage back).
// `Hash` must spread its bits over the whole word.
template <typename Key, typename Value, typename Hash>
class StampedHashMap {
 public:
  // Forgets every entry.
  void reset() {
    size_ = 0;
    if (slots_.empty()) {
      slots_.resize(kInitialCapacity);
      generation_ = 1;
      return;
    }
    if (++generation_ == 0) {
      for (Slot& slot : slots_) {
        slot.stamp = 0;
      }
      generation_ = 1;
    }
  }

  std::size_t size() const { return size_; }

  // The bytes of the slot array.
  std::size_t slot_bytes() const { return slots_.capacity() * sizeof(Slot); }
  // Gives the slot array back when it takes more than `limit` bytes; the
  // entries are then gone, and the next reset() starts small again.
  void release_above(std::size_t limit) {
    if (slot_bytes() > limit) {
      std::vector<Slot>().swap(slots_);
      size_ = 0;
    }
  }

  // The key's value, or nullptr when it has none.
  const Value* find(const Key& key) const {
    const Slot& slot = slots_[position_of(key)];
    return slot.stamp == generation_ ? &slot.value : nullptr;
  }

  void insert_or_assign(const Key& key, const Value& value) {
    Slot& slot = slots_[position_of(key)];
    if (slot.stamp == generation_) {
      slot.value = value;
      return;
    }
    slot = Slot{key, value, generation_};
    if (++size_ * 2 > slots_.size()) {
      grow();
    }
  }

 private:
  static constexpr std::size_t kInitialCapacity = 1024;  // a power of two

  struct Slot {
    Key key{};
    Value value{};
    std::uint32_t stamp = 0;
  };

  // The slot holding `key`, or the empty slot where it would go.
  std::size_t position_of(const Key& key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t position = Hash{}(key)&mask;
    while (slots_[position].stamp == generation_ && !(slots_[position].key == key)) {
      position = (position + 1) & mask;
    }
    return position;
  }

  // Doubles the capacity and puts the current entries back.
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    std::swap(old, slots_);
    const std::uint32_t live = generation_;
    generation_ = 1;
    for (const Slot& slot : old) {
      if (slot.stamp == live) {
        slots_[position_of(slot.key)] = Slot{slot.key, slot.value, generation_};
      }
    }
  }

  std::vector<Slot> slots_;
  std::uint32_t generation_ = 1;
  std::size_t size_ = 0;
};

}  // namespace tarnvel_routing::search
