#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tarnvel_routing::search {

// A fixed-size array of labels that resets in O(1): a slot holds a value
// only when its stamp matches the current generation, so a search that
// reuses the array pays for what it touches, not for its size. Each label
// sits next to its stamp, so that reading a slot touches one place in
// memory.
template <typename Label>
class StampedArray {
 public:
  // Forgets every label and makes room for `size` slots.
  void reset(std::size_t size) {
    if (slots_.size() != size) {
      slots_.assign(size, Slot{});
      generation_ = 1;
      return;
    }
    if (++generation_ == 0) {
      std::fill(slots_.begin(), slots_.end(), Slot{});
      generation_ = 1;
    }
  }

  bool has(std::size_t slot) const { return slots_[slot].stamp == generation_; }
  // The slot's label, or `fallback` when it has none.
  Label get_or(std::size_t slot, const Label& fallback) const {
    return has(slot) ? slots_[slot].label : fallback;
  }
  void set(std::size_t slot, const Label& label) { slots_[slot] = Slot{label, generation_}; }
  // Asks the processor to fetch the slot ahead of a read.
  void prefetch(std::size_t slot) const { __builtin_prefetch(&slots_[slot]); }

 private:
  struct Slot {
    Label label{};
    std::uint32_t stamp = 0;
  };

  std::vector<Slot> slots_;
  std::uint32_t generation_ = 1;
};

}  // namespace tarnvel_routing::search
