/*
 * Maps country codes and road-class names to their positions in the fixed tables kCountryCodes and
 * kRoadClassNames, using a linear search.
 */
#include "tarnvel_routing/edge_info.hpp"

#include <algorithm>

namespace tarnvel_routing {
namespace {

template <std::size_t Size>
std::optional<std::uint8_t> position_in(const std::array<std::string_view, Size>& table,
                                        std::string_view text) noexcept {
  const auto found = std::find(table.begin(), table.end(), text);
  if (found == table.end()) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(found - table.begin());
}

}  // namespace

std::optional<std::uint8_t> country_code_to_bit(std::string_view code) noexcept {
  // Only two-character codes reach the table scan.
  if (code.size() != 2) {
    return std::nullopt;
  }
  return position_in(kCountryCodes, code);
}

std::optional<std::uint8_t> country_number(std::string_view code) noexcept {
  const auto bit = country_code_to_bit(code);
  if (!bit) {
    return std::nullopt;
  }
  // Country numbers are the table position plus one: position 0 gives number 1, so this never
  // yields 0.
  return static_cast<std::uint8_t>(*bit + 1);
}

std::optional<std::uint8_t> road_class_code(std::string_view name) noexcept {
  return position_in(kRoadClassNames, name);
}

}  // namespace tarnvel_routing
