/*
 * Turns a vehicle description in YAML into an EvConfig. load_ev_config_yaml maps the file, refuses
 * bytes that are not UTF-8, and passes the text to parse_ev_config_yaml, which loads the YAML and
 * gives the top-level mapping to read_record. read_record looks each key up in a table of field
 * readers. Each reader checks one value's YAML kind and range and stores it into the config. Keys
 * the table lacks are skipped, and fields never named keep EvConfig's defaults.
 */
#include "orvex_router/vehicle_config.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include "common/file_mapping.hpp"
#include "common/utf8.hpp"
#include "yaml_scalar.hpp"

namespace orvex_router {
namespace {

using tarnvel_routing::EvConfig;

common::Error invalid_type(const YAML::Node& node, std::string_view expected) {
  return common::Error(fmt::format("invalid type: {}, expected {}{}", describe_yaml_value(node), expected,
                                   yaml_position(node)));
}

// Prefixes the key, so nested failures read from outer to inner: a bad entry of the speed table
// becomes "speed_table: motorway: invalid value: …".
common::Error in_field(std::string_view key, common::Error error) {
  return common::Error(fmt::format("{}: {}", key, error.message()));
}

// Every number of the vehicle feeds the cost and energy formulas, where an
// infinity or a NaN would close roads or stall a search, so a number that
// is not finite as a 32-bit float (.inf, .nan, or beyond 3.4e38) is refused.
common::Result<float> read_float(const YAML::Node& node) {
  const auto number = yaml_number(node);
  if (!number) {
    return invalid_type(node, "f32");
  }
  // The narrowing comes before the check, so 1e39 is finite as a double but becomes infinite as a
  // float and is refused; a value too small for a float, such as 1e-50, rounds to 0 and passes.
  const auto value = static_cast<float>(*number);
  if (!std::isfinite(value)) {
    return common::Error(fmt::format("invalid value: {}, expected a finite f32{}", describe_yaml_value(node),
                                     yaml_position(node)));
  }
  return value;
}

common::Status read_number(const YAML::Node& node, float& field) {
  auto value = read_float(node);
  if (!value.ok()) {
    return std::move(value).error();
  }
  field = *value;
  return {};
}

common::Status read_optional_number(const YAML::Node& node, std::optional<float>& field) {
  // A null node covers an explicit null, ~ and a key with no value, so `time_weight:` clears the
  // option instead of failing.
  if (yaml_kind(node) == YamlKind::null) {
    field.reset();
    return {};
  }
  auto value = read_float(node);
  if (!value.ok()) {
    return std::move(value).error();
  }
  field = *value;
  return {};
}

common::Status read_optional_count(const YAML::Node& node, std::optional<std::uint32_t>& field) {
  if (yaml_kind(node) == YamlKind::null) {
    field.reset();
    return {};
  }
  const auto value = yaml_unsigned(node);
  // yaml_unsigned already refuses negative texts and texts beyond 64 bits; this bound catches
  // 4294967296 and above.
  if (!value || *value > std::numeric_limits<std::uint32_t>::max()) {
    return invalid_type(node, "u32");
  }
  field = static_cast<std::uint32_t>(*value);
  return {};
}

common::Status read_optional_text(const YAML::Node& node, std::optional<std::string>& field) {
  const YamlKind kind = yaml_kind(node);
  if (kind == YamlKind::null) {
    field.reset();
    return {};
  }
  // Only strings pass: `name: 42` is refused, while `name: "42"` is read as the text 42, because
  // quoted scalars always resolve to strings.
  if (kind != YamlKind::string) {
    return invalid_type(node, "a string");
  }
  field = node.Scalar();
  return {};
}

common::Status read_text_list(const YAML::Node& node, std::vector<std::string>& field) {
  if (yaml_kind(node) != YamlKind::sequence) {
    return invalid_type(node, "a sequence");
  }
  // Built aside and assigned only at the end, so a bad item leaves the field as it was.
  std::vector<std::string> texts;
  for (const YAML::Node& item : node) {
    if (yaml_kind(item) != YamlKind::string) {
      return invalid_type(item, "a string");
    }
    texts.push_back(item.Scalar());
  }
  field = std::move(texts);
  return {};
}

// A mapping from road-class name to number; a name given twice keeps its later value.
common::Status read_class_table(const YAML::Node& node, std::map<std::string, float>& field) {
  if (yaml_kind(node) != YamlKind::mapping) {
    return invalid_type(node, "a map");
  }
  std::map<std::string, float> table;
  for (const auto& entry : node) {
    // Keys need to be scalars but not strings by kind: a plain key 1 is stored under the text "1".
    if (entry.first.Type() != YAML::NodeType::Scalar) {
      return invalid_type(entry.first, "a string");
    }
    auto value = read_float(entry.second);
    if (!value.ok()) {
      // The class name is added here, and read_record adds the table's own key in front of it.
      return in_field(entry.first.Scalar(), std::move(value).error());
    }
    table[entry.first.Scalar()] = *value;
  }
  field = std::move(table);
  return {};
}

// Pairs a YAML key with the function that stores its value into one EvConfig field; the
// captureless lambdas convert to plain function pointers, which keeps the table constexpr.
struct FieldReader {
  std::string_view key;
  common::Status (*read)(const YAML::Node&, EvConfig&);
};

constexpr std::array<FieldReader, 18> kFieldReaders = {{
    {"name", [](const YAML::Node& n, EvConfig& c) { return read_optional_text(n, c.name); }},
    {"vehicle_mass_kg", [](const YAML::Node& n, EvConfig& c) { return read_number(n, c.vehicle_mass_kg); }},
    {"battery_capacity_kwh",
     [](const YAML::Node& n, EvConfig& c) { return read_number(n, c.battery_capacity_kwh); }},
    {"base_consumption_wh_per_km",
     [](const YAML::Node& n, EvConfig& c) { return read_number(n, c.base_consumption_wh_per_km); }},
    {"regen_efficiency", [](const YAML::Node& n, EvConfig& c) { return read_number(n, c.regen_efficiency); }},
    {"motor_efficiency", [](const YAML::Node& n, EvConfig& c) { return read_number(n, c.motor_efficiency); }},
    {"aero_factor", [](const YAML::Node& n, EvConfig& c) { return read_number(n, c.aero_factor); }},
    {"time_weight", [](const YAML::Node& n, EvConfig& c) { return read_optional_number(n, c.time_weight); }},
    {"road_class_factors",
     [](const YAML::Node& n, EvConfig& c) { return read_class_table(n, c.road_class_factors); }},
    {"speed_table", [](const YAML::Node& n, EvConfig& c) { return read_class_table(n, c.speed_table); }},
    {"initial_charge_kwh",
     [](const YAML::Node& n, EvConfig& c) { return read_optional_number(n, c.initial_charge_kwh); }},
    {"min_charge_kwh",
     [](const YAML::Node& n, EvConfig& c) { return read_optional_number(n, c.min_charge_kwh); }},
    {"charge_target_pct",
     [](const YAML::Node& n, EvConfig& c) { return read_number(n, c.charge_target_pct); }},
    {"max_charge_power_kw",
     [](const YAML::Node& n, EvConfig& c) { return read_optional_number(n, c.max_charge_power_kw); }},
    {"plug_types", [](const YAML::Node& n, EvConfig& c) { return read_text_list(n, c.plug_types); }},
    {"forecast_drive_speed_factor",
     [](const YAML::Node& n, EvConfig& c) { return read_optional_number(n, c.forecast_drive_speed_factor); }},
    {"forecast_intersection_delay_s",
     [](const YAML::Node& n, EvConfig& c) {
       return read_optional_number(n, c.forecast_intersection_delay_s);
     }},
    {"forecast_intersection_min_out_degree",
     [](const YAML::Node& n, EvConfig& c) {
       return read_optional_count(n, c.forecast_intersection_min_out_degree);
     }},
}};

// Linear search over the 18 entries; the pointer it returns refers to the static table.
const FieldReader* find_field(std::string_view key) {
  for (const FieldReader& field : kFieldReaders) {
    if (field.key == key) {
      return &field;
    }
  }
  return nullptr;
}

common::Result<EvConfig> read_record(const YAML::Node& document) {
  if (yaml_kind(document) != YamlKind::mapping) {
    return invalid_type(document, "struct EvConfig");
  }
  EvConfig config;
  // The views refer to the keys of kFieldReaders, which have static storage, so they stay valid
  // for the whole loop.
  std::set<std::string_view> seen;
  for (const auto& entry : document) {
    // Non-scalar keys and unknown keys are skipped without an error, so extra keys in a file do
    // not stop it from loading.
    if (entry.first.Type() != YAML::NodeType::Scalar) {
      continue;
    }
    const FieldReader* field = find_field(entry.first.Scalar());
    if (field == nullptr) {
      continue;
    }
    // A key that repeats is refused rather than overriding the earlier value, and the error points
    // at the second occurrence.
    if (!seen.insert(field->key).second) {
      return common::Error(fmt::format("duplicate field `{}`{}", field->key, yaml_position(entry.first)));
    }
    // The first failing field ends the read, and the partly filled config is discarded.
    if (auto status = field->read(entry.second, config); !status.ok()) {
      return in_field(field->key, std::move(status).error());
    }
  }
  return config;
}

}  // namespace

common::Result<EvConfig> parse_ev_config_yaml(std::string_view text) {
  YAML::Node document;
  try {
    document = YAML::Load(std::string(text));
  } catch (const YAML::Exception& error) {
    // yaml-cpp marks count from 0; adding 1 gives the same 1-based position as the other messages.
    return common::Error(
        fmt::format("{} at line {} column {}", error.msg, error.mark.line + 1, error.mark.column + 1));
  }
  return read_record(document);
}

common::Result<EvConfig> load_ev_config_yaml(const std::filesystem::path& path) {
  const std::string read_context = "read vehicle YAML " + path.string();
  auto mapping = common::FileMapping::open(path);
  if (!mapping.ok()) {
    // Failures to open get the "read" context, while YAML and field errors further on get a
    // "parse" context, so the two stages can be told apart.
    return std::move(mapping).error().system_error.with_context(read_context);
  }
  // The view is valid only while mapping is open; parse_ev_config_yaml copies it into a
  // std::string for loading.
  const std::string_view text(reinterpret_cast<const char*>(mapping->data()), mapping->size());
  // Checked before parsing, so malformed bytes give this one message instead of a YAML error.
  if (!common::is_valid_utf8(text)) {
    return common::Error("stream did not contain valid UTF-8").with_context(read_context);
  }
  auto config = parse_ev_config_yaml(text);
  if (!config.ok()) {
    return std::move(config).error().with_context("parse vehicle YAML " + path.string());
  }
  return config;
}

common::Result<EvConfig> load_ev_config_named(const std::filesystem::path& config_dir,
                                              std::string_view name) {
  // For example, the name "van" loads config_dir/vehicles/van.yaml.
  return load_ev_config_yaml(config_dir / "vehicles" / (std::string(name) + ".yaml"));
}

}  // namespace orvex_router
