#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/little_endian.hpp"

namespace tarnvel_routing {

// Adds two file positions; the largest 64-bit value stands for "beyond any
// file" when the sum does not fit.
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Multiplies two sizes, saturating like `saturating_add`.
constexpr std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) noexcept {
  return (a != 0 && b > UINT64_MAX / a) ? UINT64_MAX : a * b;
}

// A read-only window on the bytes of a file with little-endian loads that
// check their bounds. Positions are 64-bit byte offsets from the start.
class ByteView {
 public:
  ByteView() = default;
  explicit ByteView(std::span<const std::byte> bytes) noexcept : bytes_(bytes) {}

  std::uint64_t size() const noexcept { return bytes_.size(); }
  const std::byte* data() const noexcept { return bytes_.data(); }

  // True when the `length` bytes at `offset` lie wholly inside the view.
  bool contains(std::uint64_t offset, std::uint64_t length) const noexcept {
    return offset <= size() && length <= size() - offset;
  }

  template <common::LittleEndianLoadable T>
  std::optional<T> read(std::uint64_t offset) const noexcept {
    if (!contains(offset, sizeof(T))) {
      return std::nullopt;
    }
    return read_unchecked<T>(offset);
  }

  // For positions the caller has already bounded (a record of a section
  // whose extent was checked when the file was opened).
  template <common::LittleEndianLoadable T>
  T read_unchecked(std::uint64_t offset) const noexcept {
    return common::load_le<T>(bytes_.data() + offset);
  }

  // The `length` bytes at `offset`, or nullopt when they leave the view.
  std::optional<std::span<const std::byte>> slice(std::uint64_t offset, std::uint64_t length) const noexcept {
    if (!contains(offset, length)) {
      return std::nullopt;
    }
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }

 private:
  std::span<const std::byte> bytes_;
};

}  // namespace tarnvel_routing
