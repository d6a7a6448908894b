#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <yaml-cpp/node/node.h>

namespace orvex_router {

// What a YAML node holds under the YAML 1.2 core schema: plain scalars are
// resolved to null, booleans, integers and floats by their text; quoted
// scalars are always strings.
enum class YamlKind { null, boolean, integer, floating, string, sequence, mapping };

YamlKind yaml_kind(const YAML::Node& node);

// The node's value as a number (integer or float), if it is one.
std::optional<double> yaml_number(const YAML::Node& node);

// The node's value as an unsigned integer, if it is an integer in 0 … 2^64−1.
std::optional<std::uint64_t> yaml_unsigned(const YAML::Node& node);

// "string \"heavy\"", "integer `-1`", "unit value", "sequence", ... for error texts.
std::string describe_yaml_value(const YAML::Node& node);

// " at line L column C" (1-based) for the node's position.
std::string yaml_position(const YAML::Node& node);

}  // namespace orvex_router
