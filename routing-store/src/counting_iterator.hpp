#pragma once

#include <cstddef>
#include <iterator>

namespace routing_store {

// An input iterator over text that counts, in a counter the caller owns,
// how many bytes have been stepped over. Handed to the JSON reader, it
// tells where the reader stands while it reports events.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* position, std::size_t* consumed) noexcept
      : position_(position), consumed_(consumed) {}

  reference operator*() const noexcept { return *position_; }

  CountingIterator& operator++() noexcept {
    ++position_;
    ++*consumed_;
    return *this;
  }

  CountingIterator operator++(int) noexcept {
    CountingIterator before = *this;
    ++*this;
    return before;
  }

  friend bool operator==(const CountingIterator& left, const CountingIterator& right) noexcept {
    return left.position_ == right.position_;
  }

 private:
  const char* position_;
  std::size_t* consumed_;
};

}  // namespace routing_store
