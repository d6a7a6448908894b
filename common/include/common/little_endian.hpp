#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace common {

template <typename T>
concept LittleEndianLoadable = std::is_integral_v<T> || std::is_same_v<T, float> || std::is_same_v<T, double>;

// Reads a little-endian value of type T from `bytes`, which need not be
// aligned. The caller guarantees that sizeof(T) bytes are readable.
template <LittleEndianLoadable T>
T load_le(const std::byte* bytes) noexcept {
  if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<float>(load_le<std::uint32_t>(bytes));
  } else if constexpr (std::is_same_v<T, double>) {
    return std::bit_cast<double>(load_le<std::uint64_t>(bytes));
  } else {
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
      using Unsigned = std::make_unsigned_t<T>;
      auto raw = static_cast<Unsigned>(value);
      Unsigned swapped = 0;
      for (std::size_t i = 0; i < sizeof(T); ++i) {
        swapped = static_cast<Unsigned>((swapped << 8) | ((raw >> (8 * i)) & 0xFFu));
      }
      value = static_cast<T>(swapped);
    }
    return value;
  }
}

// Writes `value` little-endian into `bytes` (sizeof(T) bytes, any alignment).
template <LittleEndianLoadable T>
void store_le(std::byte* bytes, T value) noexcept {
  if constexpr (std::is_same_v<T, float>) {
    store_le<std::uint32_t>(bytes, std::bit_cast<std::uint32_t>(value));
  } else if constexpr (std::is_same_v<T, double>) {
    store_le<std::uint64_t>(bytes, std::bit_cast<std::uint64_t>(value));
  } else {
    const auto raw = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bytes[i] = static_cast<std::byte>((raw >> (8 * i)) & 0xFFu);
    }
  }
}

}  // namespace common
