/*
 * Turns a way's access tags into one small access code. The first of motorcar, motor_vehicle,
 * vehicle and access that is present decides the code. service=emergency_access overrides all of
 * them.
 */
#include "graph_builder/access_code.hpp"

#include <array>
#include <utility>

namespace graph_builder {
namespace {

// Matches are exact and case-sensitive. A value not listed here goes on to the psv/bus/taxi check
// and then to kOpen.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 16> kAccessValues = {{
    {"yes", access::kOpen},
    {"permissive", access::kOpen},
    {"designated", access::kOpen},
    {"official", access::kOpen},
    {"discouraged", access::kDiscouraged},
    {"destination", access::kDestination},
    {"customers", access::kCustomers},
    {"delivery", access::kCustomers},
    {"private", access::kPrivate},
    {"permit", access::kPrivate},
    {"agricultural", access::kAgricultural},
    {"forestry", access::kAgricultural},
    {"agricultural;forestry", access::kAgricultural},
    {"no", access::kNo},
    {"emergency", access::kOtherUsers},
    {"military", access::kOtherUsers},
}};

// Most specific first.
constexpr std::array<const char*, 4> kAccessKeys = {"motorcar", "motor_vehicle", "vehicle", "access"};

}  // namespace

std::uint8_t access_code_of_value(std::string_view value) {
  for (const auto& [text, code] : kAccessValues) {
    if (text == value) {
      return code;
    }
  }
  if (value == "psv" || value == "bus" || value == "taxi") {
    return access::kOtherUsers;
  }
  // Any other value counts as open, including combined values other than agricultural;forestry.
  return access::kOpen;
}

std::uint8_t access_code_of(const osmium::TagList& tags) {
  if (const char* service = tags.get_value_by_key("service");
      service != nullptr && std::string_view(service) == "emergency_access") {
    return access::kOtherUsers;
  }
  // Only the first key present is read, so motorcar=yes with access=no gives kOpen.
  for (const char* key : kAccessKeys) {
    if (const char* value = tags.get_value_by_key(key); value != nullptr) {
      return access_code_of_value(value);
    }
  }
  return access::kOpen;
}

}  // namespace graph_builder
