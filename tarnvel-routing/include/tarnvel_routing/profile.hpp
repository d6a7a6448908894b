#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "tarnvel_routing/config.hpp"
#include "tarnvel_routing/edge_info.hpp"

namespace tarnvel_routing {

// A search cost at or above this value closes an edge.
inline constexpr float kImpassableCost = std::numeric_limits<float>::max();

// Hashes std::string and std::string_view alike, so that tables keyed by
// text can be looked up with a borrowed view without allocating.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// Road-class name → value (speeds in km/h, or cost factors).
using ClassTable = TextMap<float>;
// Upper-case country code → whether toll roads there are avoided.
using TollAvoidance = TextMap<bool>;

// The attributes of one edge that the profiles read.
struct ProfileEdge {
  std::optional<std::string_view> highway{};  // road-class name; none counts as "unclassified"
  std::uint8_t max_speed_kmh = 0;             // posted maximum; 0 = none
  bool toll = false;
  std::optional<std::string_view> country{};  // two-letter code
  float length_m = 0.0f;
  float elevation_from_m = 0.0f;
  float elevation_to_m = 0.0f;
  bool has_elevation = false;
};

// The profile's view of a decoded edge.
ProfileEdge profile_edge(const EdgeInfo& edge);

// The numbers of an edge that the cost formulas read besides its class and
// country.
struct EdgeMeasures {
  float length_m = 0.0f;
  float elevation_from_m = 0.0f;
  float elevation_to_m = 0.0f;
  bool has_elevation = false;
  std::uint8_t max_speed_kmh = 0;  // posted maximum; 0 = none
};

// The built-in typical speeds by road class, km/h.
const ClassTable& builtin_speed_table();
// The built-in cost factors by road class.
const ClassTable& builtin_road_class_factors();

// The electric car's cost and energy model. The search cost is an
// energy-like number: watt-hours plus `time_weight` units per second of
// travel, scaled up on minor roads.
struct EvProfile {
  std::string name;
  std::optional<float> plan_max_speed_kmh;
  ClassTable speed_table;
  TollAvoidance toll_avoidance;
  ClassTable road_class_factors;
  double learned_energy_scale = 1.0;
  double learned_uphill_energy_factor = 1.0;
  double learned_downhill_energy_factor = 1.0;
  float vehicle_mass_kg = 0.0f;
  float battery_capacity_kwh = 0.0f;
  float base_consumption_wh_per_km = 0.0f;
  float regen_efficiency = 0.0f;
  float motor_efficiency = 0.0f;
  float aero_factor = 0.0f;
  float time_weight = 0.0f;
  float top_speed_kmh = 0.0f;
  float forecast_drive_speed_factor = 0.0f;
  float forecast_intersection_delay_s = 0.0f;
  std::uint32_t forecast_intersection_min_out_degree = 0;

  static EvProfile from_config(const EvConfig& config);

  // Search cost of one edge; kImpassableCost when it is a toll road in a
  // country whose tolls are avoided.
  float compute_cost_inline(const ProfileEdge& edge) const;
  // The cost of an open edge whose class has the speed `class_speed_kmh`
  // (from the speed table) and the factor `class_factor` (from
  // road_class_factor): compute_cost_inline after the toll check.
  float open_cost(const EdgeMeasures& edge, float class_speed_kmh, float class_factor) const;
  // The speed-table entry of a class (30 km/h when missing).
  float class_speed_kmh(std::optional<std::string_view> highway) const;
  // Traction energy of one edge in Wh, at least 0.1.
  float compute_energy_inline(const ProfileEdge& edge) const;
  // The cost factor of a road class (1.18 when unknown), at least 1.0.
  float road_class_factor(std::optional<std::string_view> highway) const;

 private:
  float elevation_energy_wh(const EdgeMeasures& edge) const;
};

// The conventional car's model: travel time in seconds, or length in metres
// in shortest mode. The server builds none; the searches accept it.
struct CarProfile {
  std::string name;
  ClassTable speed_table;
  ClassTable road_class_factors;
  TollAvoidance toll_avoidance;
  bool shortest = false;

  // A car with the built-in speed and factor tables.
  static CarProfile with_builtin_tables(std::string name, bool shortest);

  float compute_cost_inline(const ProfileEdge& edge) const;
  // The cost of an open edge whose class has the speed `class_speed_kmh`
  // (30 km/h when missing from the table) and the factor `class_factor`
  // (none when missing): compute_cost_inline after the toll check.
  float open_cost(const EdgeMeasures& edge, float class_speed_kmh, std::optional<float> class_factor) const;
  // The speed-table entry of a class (30 km/h when missing).
  float class_speed_kmh(std::optional<std::string_view> highway) const;
  // The factor-table entry of a class, if any.
  std::optional<float> class_factor(std::optional<std::string_view> highway) const;
  // The fastest class speed (at least 30 km/h) in m/s.
  double max_speed_ms() const;
};

// The profile one search runs with.
using RoutingProfile = std::variant<CarProfile, EvProfile>;

// Whether a toll edge is closed under `avoidance`.
bool toll_closes_edge(const TollAvoidance& avoidance, const ProfileEdge& edge);

}  // namespace tarnvel_routing
