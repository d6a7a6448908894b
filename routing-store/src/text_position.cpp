/*
 * Turns a byte offset in a text into the 1-based line and column that parse error messages end
 * with.
 */
#include "text_position.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace routing_store {

std::string describe_position(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const auto line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const std::size_t column = before.size() - line_start + 1;
  return fmt::format(" at line {} column {}", line, column);
}

}  // namespace routing_store
