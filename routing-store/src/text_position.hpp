#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace routing_store {

// " at line L column C" for the byte at `offset` in `text`: 1-based line and
// column, columns counted in bytes. An offset at or past the end names the
// place just after the last byte.
std::string describe_position(std::string_view text, std::size_t offset);

}  // namespace routing_store
