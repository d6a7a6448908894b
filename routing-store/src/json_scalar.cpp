/*
 * Describes reader scalars for error texts and converts them into record field types. Each
 * read_into accepts only the JSON kinds and ranges its target can hold and leaves the target
 * untouched otherwise, which lets the field tables report a type error instead of a silent
 * conversion.
 */
#include "json_scalar.hpp"

#include <limits>

#include <fmt/format.h>

namespace routing_store {
namespace {

// Combines lambdas into one visitor so std::visit picks the overload by the scalar's alternative.
template <class... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

}  // namespace

std::string describe_json(const JsonScalar& value) {
  return std::visit(Overloaded{
                        [](std::nullptr_t) -> std::string { return "null"; },
                        [](bool flag) -> std::string { return flag ? "true" : "false"; },
                        [](std::int64_t number) { return std::to_string(number); },
                        [](std::uint64_t number) { return std::to_string(number); },
                        [](const JsonFloat& number) { return std::string(number.text); },
                        [](std::string_view text) { return fmt::format("string \"{}\"", text); },
                    },
                    value);
}

// Negative numbers arrive as int64_t and fit as they are; unsigned ones fit up to
// 9223372036854775807, so 9223372036854775808 is refused. Floats such as 1.0 are refused.
bool read_into(const JsonScalar& value, std::int64_t& out) {
  if (const auto* negative = std::get_if<std::int64_t>(&value)) {
    out = *negative;
    return true;
  }
  const auto* positive = std::get_if<std::uint64_t>(&value);
  if (positive == nullptr ||
      *positive > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return false;
  }
  out = static_cast<std::int64_t>(*positive);
  return true;
}

bool read_into(const JsonScalar& value, std::uint32_t& out) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t number = 0;
  if (const auto* positive = std::get_if<std::uint64_t>(&value)) {
    number = *positive;
  } else if (const auto* negative = std::get_if<std::int64_t>(&value);
             negative != nullptr && *negative == 0) {
    number = 0;  // written "-0"
  } else {
    return false;
  }
  if (number > kMax) {
    return false;
  }
  out = static_cast<std::uint32_t>(number);
  return true;
}

// Every numeric kind is accepted; integers beyond 2^53 are rounded to the nearest double.
bool read_into(const JsonScalar& value, double& out) {
  if (const auto* negative = std::get_if<std::int64_t>(&value)) {
    out = static_cast<double>(*negative);
    return true;
  }
  if (const auto* positive = std::get_if<std::uint64_t>(&value)) {
    out = static_cast<double>(*positive);
    return true;
  }
  if (const auto* number = std::get_if<JsonFloat>(&value)) {
    out = number->value;
    return true;
  }
  return false;
}

bool read_into(const JsonScalar& value, float& out) {
  static_assert(std::numeric_limits<float>::is_iec559, "float narrowing relies on IEEE 754 rounding");
  double number = 0.0;
  // Going through double lets integers fill float fields too; the narrowing may round, e.g. 0.1
  // becomes the nearest float.
  if (!read_into(value, number)) {
    return false;
  }
  out = static_cast<float>(number);
  return true;
}

bool read_into(const JsonScalar& value, bool& out) {
  // Only true and false; 0 and 1 are refused.
  const auto* flag = std::get_if<bool>(&value);
  if (flag == nullptr) {
    return false;
  }
  out = *flag;
  return true;
}

bool read_into(const JsonScalar& value, std::string& out) {
  const auto* text = std::get_if<std::string_view>(&value);
  if (text == nullptr) {
    return false;
  }
  // Copied because the view points into the reader's buffer, which does not outlive the event.
  out = std::string(*text);
  return true;
}

}  // namespace routing_store
