#pragma once

#include <cstdint>
#include <string_view>

#include <osmium/tags/taglist.hpp>

namespace graph_builder {

// Edge access codes. The route search lets codes 1 … 3 through at a
// penalty (free near the start and end of a route), code 4 only next to
// the start or end, and closes 5 … 7.
namespace access {
inline constexpr std::uint8_t kOpen = 0;
inline constexpr std::uint8_t kDiscouraged = 1;
inline constexpr std::uint8_t kDestination = 2;
inline constexpr std::uint8_t kCustomers = 3;
inline constexpr std::uint8_t kPrivate = 4;
inline constexpr std::uint8_t kAgricultural = 5;
inline constexpr std::uint8_t kNo = 6;
inline constexpr std::uint8_t kOtherUsers = 7;
inline constexpr std::uint8_t kFirstClosed = kAgricultural;
}  // namespace access

// Access code of one access tag value (see the README's table); unknown
// values count as open.
std::uint8_t access_code_of_value(std::string_view value);

// Access code of a road for a private car: the value of the most specific
// of motorcar, motor_vehicle, vehicle and access that is present, and code 7
// for service=emergency_access.
std::uint8_t access_code_of(const osmium::TagList& tags);

}  // namespace graph_builder
