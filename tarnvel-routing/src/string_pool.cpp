/*
 * Locates a string pool in a mapped file and reads its entries. The pool is a head with a magic
 * and a count, then count + 1 offsets, then the data. Entry i spans offsets i − 1 to i, and index
 * 0 stands for no label.
 */
#include "tarnvel_routing/string_pool.hpp"

#include "common/utf8.hpp"
#include "tarnvel_routing/graph_format.hpp"

namespace tarnvel_routing {

std::optional<StringPool> find_string_pool(const ByteView& file, std::uint64_t position,
                                           std::string_view magic) noexcept {
  const auto head = file.slice(position, graph_format::kStringPoolHeadSize);
  if (!head || !graph_format::has_magic(*head, magic)) {
    return std::nullopt;
  }
  const std::uint32_t count = file.read_unchecked<std::uint32_t>(position + 4);
  const std::uint64_t offsets_position = position + graph_format::kStringPoolHeadSize;
  // The offsets run up to the data start; entry C ends just before it.
  const std::uint64_t data_position = saturating_add(offsets_position, 4 * (std::uint64_t{count} + 1));
  if (data_position > file.size()) {
    return std::nullopt;
  }
  // data_position is at most file.size() and at least 4 bytes past offsets_position, so this read
  // stays in the file.
  const std::uint32_t data_size = file.read_unchecked<std::uint32_t>(data_position - 4);
  if (!file.contains(data_position, data_size)) {
    return std::nullopt;
  }
  return StringPool{.present = true,
                    .offsets_position = offsets_position,
                    .data_position = data_position,
                    .count = count,
                    .end_position = data_position + data_size};
}

std::optional<std::string_view> resolve_label(const ByteView& file, const StringPool& pool,
                                              std::uint32_t index) noexcept {
  if (index == 0 || !pool.present || index > pool.count) {
    return std::nullopt;
  }
  // Example: index 2 reads offsets 1 and 2, say 5 and 9, and returns the 4 bytes at data_position
  // + 5.
  const std::uint64_t end_entry = pool.offsets_position + 4 * std::uint64_t{index};
  const auto end = file.read<std::uint32_t>(end_entry);
  if (!end) {
    return std::nullopt;
  }
  // This offset lies just before the one read and checked above, so it is in the file.
  const std::uint32_t start = file.read_unchecked<std::uint32_t>(end_entry - 4);
  if (*end < start) {
    return std::nullopt;
  }
  const auto bytes = file.slice(saturating_add(pool.data_position, start), *end - start);
  if (!bytes) {
    return std::nullopt;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!common::is_valid_utf8(text)) {
    return std::nullopt;
  }
  // The view points into the file's bytes and is valid only while they are.
  return text;
}

}  // namespace tarnvel_routing
