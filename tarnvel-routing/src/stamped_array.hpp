#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tarnvel_routing::search {

// A fixed-size array of labels that resets in O(1): a slot holds a value
// only when its stamp matches the current generation, so a search that
// reuses the array pays for what it touches, not for its size.
template <typename Label>
class StampedArray {
 public:
  // Forgets every label and makes room for `size` slots.
  void reset(std::size_t size) {
    if (labels_.size() != size) {
      labels_.assign(size, Label{});
      stamps_.assign(size, 0);
      generation_ = 1;
      return;
    }
    if (++generation_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      generation_ = 1;
    }
  }

  bool has(std::size_t slot) const { return stamps_[slot] == generation_; }
  // The slot's label, or `fallback` when it has none.
  Label get_or(std::size_t slot, const Label& fallback) const {
    return has(slot) ? labels_[slot] : fallback;
  }
  void set(std::size_t slot, const Label& label) {
    labels_[slot] = label;
    stamps_[slot] = generation_;
  }

 private:
  std::vector<Label> labels_;
  std::vector<std::uint32_t> stamps_;
  std::uint32_t generation_ = 1;
};

}  // namespace tarnvel_routing::search
