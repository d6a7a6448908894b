/*
 * Classifies yaml-cpp nodes by the YAML 1.2 core schema and reads numbers from them. Plain scalar
 * text is tried in a fixed order: null, boolean, integer, float, and otherwise string. The number
 * readers reuse the same predicates, so a value is parsed only in the form it was classified as.
 * describe_yaml_value and yaml_position build the parts of error messages.
 */
#include "yaml_scalar.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>
#include <yaml-cpp/node/impl.h>

namespace orvex_router {
namespace {

// Empty text never matches, so a lone sign or a bare "0x" fails; each char goes through unsigned
// char because the ctype functions accept only that range or EOF.
bool all_of(std::string_view text, int (*predicate)(int)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [predicate](char c) {
    return predicate(static_cast<unsigned char>(c)) != 0;
  });
}

int is_octal_digit(int c) { return c >= '0' && c <= '7' ? 1 : 0; }

std::string_view without_sign(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    text.remove_prefix(1);
  }
  return text;
}

// "+12", "-0" and "007" qualify; "-" does not.
bool is_decimal_integer(std::string_view text) { return all_of(without_sign(text), isdigit); }

// Only lowercase prefixes without a sign count: "0x1F" and "0o17" match, while "0X1F" and "-0x1"
// do not.
bool is_prefixed_integer(std::string_view text) {
  if (text.size() > 2 && text.substr(0, 2) == "0x") return all_of(text.substr(2), isxdigit);
  if (text.size() > 2 && text.substr(0, 2) == "0o") return all_of(text.substr(2), is_octal_digit);
  return false;
}

bool is_special_float(std::string_view text) {
  constexpr std::array<std::string_view, 6> kSpecial = {".inf", ".Inf", ".INF", ".nan", ".NaN", ".NAN"};
  if (std::find(kSpecial.begin(), kSpecial.end(), text) != kSpecial.end()) {
    return true;
  }
  const std::string_view unsigned_text = without_sign(text);
  // Reached for signed forms only, and a sign goes only with infinity, so "-.inf" is a float while
  // "-.nan" falls through to string.
  return unsigned_text.size() != text.size() &&
         (unsigned_text == ".inf" || unsigned_text == ".Inf" || unsigned_text == ".INF");
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool is_decimal_float(std::string_view text) {
  text = without_sign(text);
  const auto exponent_at = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, exponent_at);
  // The exponent must be a whole, optionally signed integer: "2e3" and "1.5E-2" pass, while "1e"
  // and "1e2e3" do not.
  if (exponent_at != std::string_view::npos && !is_decimal_integer(text.substr(exponent_at + 1))) {
    return false;
  }
  const auto dot = mantissa.find('.');
  if (dot == std::string_view::npos) {
    return all_of(mantissa, isdigit);
  }
  const std::string_view whole = mantissa.substr(0, dot);
  const std::string_view fraction = mantissa.substr(dot + 1);
  // ".5" needs digits after the dot, "5." needs none, and "." alone fails.
  if (whole.empty()) {
    return all_of(fraction, isdigit);
  }
  return all_of(whole, isdigit) && (fraction.empty() || all_of(fraction, isdigit));
}

YamlKind plain_scalar_kind(std::string_view text) {
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") {
    return YamlKind::null;
  }
  if (text == "true" || text == "True" || text == "TRUE" || text == "false" || text == "False" ||
      text == "FALSE") {
    return YamlKind::boolean;
  }
  // Tested before floats, so "12" is an integer and not a floating value.
  if (is_decimal_integer(text) || is_prefixed_integer(text)) {
    return YamlKind::integer;
  }
  if (is_special_float(text) || is_decimal_float(text)) {
    return YamlKind::floating;
  }
  return YamlKind::string;
}

double parse_special_float(std::string_view text) {
  // ".inf" contains an n, so a NaN must also lack an i: ".nan" gives NaN and "-.inf" gives
  // negative infinity.
  if (text.find_first_of("nN") != std::string_view::npos &&
      text.find_first_of("iI") == std::string_view::npos) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return text.front() == '-' ? -std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::infinity();
}

}  // namespace

YamlKind yaml_kind(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Sequence:
      return YamlKind::sequence;
    case YAML::NodeType::Map:
      return YamlKind::mapping;
    case YAML::NodeType::Scalar:
      // yaml-cpp tags non-plain scalars "!", so quoted text skips resolution; Null and Undefined
      // nodes, such as a missing key, count as null.
      return node.Tag() == "!" ? YamlKind::string : plain_scalar_kind(node.Scalar());
    default:
      return YamlKind::null;
  }
}

std::optional<std::uint64_t> yaml_unsigned(const YAML::Node& node) {
  if (yaml_kind(node) != YamlKind::integer) {
    return std::nullopt;
  }
  std::string_view text = node.Scalar();
  int base = 10;
  if (is_prefixed_integer(text)) {
    // The '+' is stripped because from_chars refuses it; a '-' is left in place, so parsing into
    // an unsigned type fails and every negative text, even "-0", gives nullopt.
    base = text[1] == 'x' ? 16 : 8;
    text.remove_prefix(2);
  } else if (text.front() == '+') {
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Overflow past 2^64−1 and unread trailing characters both give nullopt.
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> yaml_number(const YAML::Node& node) {
  const YamlKind kind = yaml_kind(node);
  if (kind != YamlKind::integer && kind != YamlKind::floating) {
    return std::nullopt;
  }
  const std::string& text = node.Scalar();
  // Prefixed integers go through yaml_unsigned because strtod would read "0o17" as 0.
  if (kind == YamlKind::integer && is_prefixed_integer(text)) {
    if (auto value = yaml_unsigned(node)) {
      return static_cast<double>(*value);
    }
    return std::nullopt;
  }
  if (is_special_float(text)) {
    return parse_special_float(text);
  }
  // Text beyond the double range, such as "1e400", yields infinity here, and callers decide
  // whether to accept it.
  return std::strtod(text.c_str(), nullptr);
}

std::string describe_yaml_value(const YAML::Node& node) {
  switch (yaml_kind(node)) {
    case YamlKind::null:
      return "unit value";
    case YamlKind::boolean:
      return fmt::format("boolean `{}`", node.Scalar());
    case YamlKind::integer:
      return fmt::format("integer `{}`", node.Scalar());
    case YamlKind::floating:
      return fmt::format("floating point `{}`", node.Scalar());
    case YamlKind::string:
      return fmt::format("string \"{}\"", node.Scalar());
    case YamlKind::sequence:
      return "sequence";
    case YamlKind::mapping:
      return "map";
  }
  return "value";
}

std::string yaml_position(const YAML::Node& node) {
  const YAML::Mark mark = node.Mark();
  // A null mark gives an empty suffix, so the message simply ends without a position.
  if (mark.is_null()) {
    return "";
  }
  return fmt::format(" at line {} column {}", mark.line + 1, mark.column + 1);
}

}  // namespace orvex_router
