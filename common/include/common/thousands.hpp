#pragma once

#include <cstdint>
#include <string>

namespace common {

// A count for people to read: 1234567 -> "1,234,567".
std::string group_thousands(std::uint64_t value);

}  // namespace common
