#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarnvel_routing/byte_view.hpp"

namespace tarnvel_routing {

// Where one string pool of the graph file lies. Label i (1 … count) is the
// data from offsets[i − 1] up to offsets[i]; label 0 means no label.
struct StringPool {
  bool present = false;
  std::uint64_t offsets_position = 0;
  std::uint64_t data_position = 0;
  std::uint32_t count = 0;

  // Position just after the pool's data; meaningful for a present pool.
  std::uint64_t end_position = 0;
};

// The pool with `magic` at `position`, or nullopt unless its head carries
// the magic and its offsets and data lie in the file.
std::optional<StringPool> find_string_pool(const ByteView& file, std::uint64_t position,
                                           std::string_view magic) noexcept;

// Label `index` of `pool` as text borrowed from the file; none for index 0,
// an index beyond the pool, offsets that leave the file or run backwards,
// and bytes that are not valid UTF-8.
std::optional<std::string_view> resolve_label(const ByteView& file, const StringPool& pool,
                                              std::uint32_t index) noexcept;

}  // namespace tarnvel_routing
