#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace routing_store {

// A JSON number written with a fraction or an exponent, with its text.
struct JsonFloat {
  double value;
  std::string_view text;
};

// A JSON value that is not an array or an object, as the reader reports it.
// Integers without a sign arrive as uint64_t, negative ones as int64_t.
using JsonScalar =
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, JsonFloat, std::string_view>;

// How a value is named in error texts: null, true, -3, 2.5e1 (as written),
// string "abc".
std::string describe_json(const JsonScalar& value);

// Each `read_into` stores `value` in `out` and returns true when the value
// has the JSON type of the field and fits it; otherwise it leaves `out`
// alone and returns false. Integer fields take integers only.
bool read_into(const JsonScalar& value, std::int64_t& out);
bool read_into(const JsonScalar& value, std::uint32_t& out);
bool read_into(const JsonScalar& value, double& out);
// Numbers beyond the float range become infinite, as IEEE 754 rounding gives.
bool read_into(const JsonScalar& value, float& out);
bool read_into(const JsonScalar& value, bool& out);
bool read_into(const JsonScalar& value, std::string& out);

// Optional fields take null (stored as absent) or what T takes.
template <typename T>
bool read_into(const JsonScalar& value, std::optional<T>& out) {
  if (std::holds_alternative<std::nullptr_t>(value)) {
    out.reset();
    return true;
  }
  T present{};
  if (!read_into(value, present)) {
    return false;
  }
  out = std::move(present);
  return true;
}

}  // namespace routing_store
