/*
 * Inserts a comma before every digit whose distance from the end is a multiple of three, so
 * 1234567 gives "1,234,567".
 */
#include "common/thousands.hpp"

namespace common {

std::string group_thousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      grouped += ',';
    }
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace common
