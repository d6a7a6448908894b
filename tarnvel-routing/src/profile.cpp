/*
 * Computes per-edge routing costs for two profile kinds. An EV profile adds distance energy, climb
 * or regeneration energy, aerodynamic energy and a weighted travel-time term. A car profile uses
 * either plain length or travel time in seconds. Both start from built-in speed and road-class
 * factor tables keyed by highway class. A missing class is looked up as "unclassified", and a
 * class absent from a table falls back to fixed values. Toll avoidance can close a tolled edge for
 * its country before any cost is computed. EV energy estimation is a separate calculation from EV
 * cost and applies the learned scale factors.
 */
#include "tarnvel_routing/profile.hpp"

#include <algorithm>

namespace tarnvel_routing {
namespace {

// Speed used for a class absent from the speed table; it is also the lowest value
// fastest_speed_kmh can return.
constexpr float kMissingClassSpeedKmh = 30.0f;
// EV road-class factor for classes absent from road_class_factors.
constexpr float kUnknownClassFactor = 1.18f;
// Floor for EV costs and energies, so strong regeneration on a descent cannot make an edge free or
// negative.
constexpr float kMinimumEdgeValue = 0.1f;
constexpr float kGravity = 9.81f;

// The larger of `value` and `floor`, where NaN takes the floor (std::max
// with NaN first would return the NaN).
float at_least(float value, float floor) { return value >= floor ? value : floor; }

// `value` brought into [low, high], where NaN takes the low end.
float within(float value, float low, float high) { return value > high ? high : at_least(value, low); }

// An edge with no highway class is looked up as "unclassified"; with the built-in tables it gets
// 40 km/h and a factor of 1.15.
std::string_view class_name(std::optional<std::string_view> highway) {
  return highway.value_or("unclassified");
}

EdgeMeasures measures_of(const ProfileEdge& edge) {
  return EdgeMeasures{edge.length_m, edge.elevation_from_m, edge.elevation_to_m, edge.has_elevation,
                      edge.max_speed_kmh};
}

float lookup_speed(const ClassTable& table, std::optional<std::string_view> highway) {
  const auto found = table.find(class_name(highway));
  return found == table.end() ? kMissingClassSpeedKmh : found->second;
}

// The scan starts at 30, so a table whose speeds are all slower still yields 30; the built-in
// table yields 120.
float fastest_speed_kmh(const ClassTable& table) {
  float fastest = 30.0f;
  for (const auto& [road_class, speed] : table) {
    fastest = std::max(fastest, speed);
  }
  return fastest;
}

}  // namespace

// The function-local static is built once on first use; profiles copy it and then change only
// their copy.
const ClassTable& builtin_speed_table() {
  static const ClassTable table{{"motorway", 120.0f},     {"motorway_link", 80.0f},  {"trunk", 100.0f},
                                {"trunk_link", 60.0f},    {"primary", 80.0f},        {"primary_link", 50.0f},
                                {"secondary", 70.0f},     {"secondary_link", 40.0f}, {"tertiary", 60.0f},
                                {"tertiary_link", 30.0f}, {"unclassified", 40.0f},   {"residential", 30.0f},
                                {"service", 20.0f},       {"living_street", 10.0f}};
  return table;
}

const ClassTable& builtin_road_class_factors() {
  static const ClassTable table{
      {"motorway", 1.0f},     {"motorway_link", 1.0f},  {"trunk", 1.0f},         {"trunk_link", 1.0f},
      {"primary", 1.05f},     {"primary_link", 1.06f},  {"secondary", 1.12f},    {"secondary_link", 1.14f},
      {"tertiary", 1.22f},    {"tertiary_link", 1.24f}, {"unclassified", 1.15f}, {"road", 1.15f},
      {"residential", 1.45f}, {"living_street", 1.55f}, {"service", 1.5f},       {"track", 1.6f}};
  return table;
}

ProfileEdge profile_edge(const EdgeInfo& edge) {
  ProfileEdge attributes;
  attributes.highway = edge.highway;
  attributes.max_speed_kmh = edge.max_speed_kmh;
  attributes.toll = edge.toll;
  attributes.country = edge.country;
  attributes.length_m = edge.length_m;
  attributes.elevation_from_m = edge.elevation_from_m;
  attributes.elevation_to_m = edge.elevation_to_m;
  attributes.has_elevation = edge.has_elevation;
  return attributes;
}

// An edge is closed only when it is tolled, its country is known, and that country maps to true. A
// country that is absent or maps to false leaves the edge open.
bool toll_closes_edge(const TollAvoidance& avoidance, const ProfileEdge& edge) {
  if (!edge.toll || !edge.country || avoidance.empty()) {
    return false;
  }
  const auto found = avoidance.find(*edge.country);
  return found != avoidance.end() && found->second;
}

// Config entries override or add to the built-in tables. Factors are floored at 1, and a NaN
// factor also becomes 1. top_speed_kmh is computed after the merge, so a faster configured class
// raises it.
EvProfile EvProfile::from_config(const EvConfig& config) {
  EvProfile profile;
  profile.name = "ev-default";
  profile.speed_table = builtin_speed_table();
  for (const auto& [road_class, speed] : config.speed_table) {
    profile.speed_table[road_class] = speed;
  }
  profile.road_class_factors = builtin_road_class_factors();
  for (const auto& [road_class, factor] : config.road_class_factors) {
    profile.road_class_factors[road_class] = at_least(factor, 1.0f);
  }
  profile.top_speed_kmh = fastest_speed_kmh(profile.speed_table);
  // The drive speed factor is clamped to [0.3, 1] with a default of 0.88; for example, 1.4 becomes
  // 1.0 and 0.1 becomes 0.3.
  profile.forecast_drive_speed_factor =
      config.forecast_drive_speed_factor ? within(*config.forecast_drive_speed_factor, 0.3f, 1.0f) : 0.88f;
  profile.forecast_intersection_delay_s =
      config.forecast_intersection_delay_s ? at_least(*config.forecast_intersection_delay_s, 0.0f) : 3.0f;
  // The minimum out-degree is at least 2, with a default of 3. time_weight defaults to 4.5 and is
  // not clamped.
  profile.forecast_intersection_min_out_degree =
      config.forecast_intersection_min_out_degree
          ? std::max(*config.forecast_intersection_min_out_degree, std::uint32_t{2})
          : 3u;
  profile.time_weight = config.time_weight.value_or(4.5f);
  // The physical vehicle parameters are copied as given, without range checks.
  profile.vehicle_mass_kg = config.vehicle_mass_kg;
  profile.battery_capacity_kwh = config.battery_capacity_kwh;
  profile.base_consumption_wh_per_km = config.base_consumption_wh_per_km;
  profile.regen_efficiency = config.regen_efficiency;
  profile.motor_efficiency = config.motor_efficiency;
  profile.aero_factor = config.aero_factor;
  return profile;
}

float EvProfile::class_speed_kmh(std::optional<std::string_view> highway) const {
  return lookup_speed(speed_table, highway);
}

// Potential energy m·g·h in joules, divided by 3600, gives Wh. A climb divides by motor
// efficiency, so more energy is drawn; a descent multiplies by regen efficiency and stays
// negative. For example, 2000 kg rising 10 m gives 196200 J, and at efficiency 0.9 that is about
// 60.6 Wh; the same drop with regen 0.6 gives about -32.7 Wh.
float EvProfile::elevation_energy_wh(const EdgeMeasures& edge) const {
  if (!edge.has_elevation) {
    return 0.0f;
  }
  const float rise_m = edge.elevation_to_m - edge.elevation_from_m;
  const float potential = vehicle_mass_kg * kGravity * rise_m;
  if (rise_m > 0.0f) {
    return potential / (motor_efficiency * 3600.0f);
  }
  return potential * regen_efficiency / 3600.0f;
}

float EvProfile::road_class_factor(std::optional<std::string_view> highway) const {
  const auto found = road_class_factors.find(class_name(highway));
  const float factor = found == road_class_factors.end() ? kUnknownClassFactor : found->second;
  // The floor applies to configured and fallback factors alike, so a class factor can never lower
  // an edge's cost.
  return at_least(factor, 1.0f);
}

// The toll check comes first, so a closed edge returns kImpassableCost without any cost being
// computed.
float EvProfile::compute_cost_inline(const ProfileEdge& edge) const {
  if (toll_closes_edge(toll_avoidance, edge)) {
    return kImpassableCost;
  }
  return open_cost(measures_of(edge), class_speed_kmh(edge.highway), road_class_factor(edge.highway));
}

float EvProfile::open_cost(const EdgeMeasures& edge, float class_speed_kmh, float class_factor) const {
  const float distance_energy = edge.length_m / 1000.0f * base_consumption_wh_per_km;
  const float elevation_energy = elevation_energy_wh(edge);
  float speed_kmh = class_speed_kmh;
  // Here the posted limit can only raise the class speed, and the result is then capped at
  // top_speed_kmh.
  if (edge.max_speed_kmh > 0) {
    speed_kmh = std::max(static_cast<float>(edge.max_speed_kmh), speed_kmh);
  }
  speed_kmh = std::min(speed_kmh, top_speed_kmh);
  const float speed_ms = speed_kmh / 3.6f;
  const float aero_energy = edge.length_m * aero_factor * speed_ms * speed_ms / 3600.0f;
  // The time term is seconds times the weight. For example, 1000 m at 80 km/h (22.2 m/s) with
  // weight 4.5 gives about 202.5; the whole sum is then multiplied by the class factor and floored
  // at 0.1.
  const float time_term = time_weight > 0.0f ? edge.length_m * time_weight / speed_ms : 0.0f;
  const float cost = (distance_energy + elevation_energy + aero_energy + time_term) * class_factor;
  return at_least(cost, kMinimumEdgeValue);
}

// No toll check is made here. Speed is the smaller of the class speed and the posted limit, and a
// positive plan_max_speed_kmh can cap it further. The learned factors are applied in double and
// narrowed back to float.
float EvProfile::compute_energy_inline(const ProfileEdge& edge) const {
  float elevation_energy = elevation_energy_wh(measures_of(edge));
  if (edge.has_elevation) {
    const bool climbing = edge.elevation_to_m - edge.elevation_from_m > 0.0f;
    const double factor = climbing ? learned_uphill_energy_factor : learned_downhill_energy_factor;
    elevation_energy = static_cast<float>(static_cast<double>(elevation_energy) * factor);
  }
  float speed_kmh = class_speed_kmh(edge.highway);
  if (edge.max_speed_kmh > 0) {
    speed_kmh = std::min(static_cast<float>(edge.max_speed_kmh), speed_kmh);
  }
  if (plan_max_speed_kmh && *plan_max_speed_kmh > 0.0f) {
    speed_kmh = std::min(speed_kmh, *plan_max_speed_kmh);
  }
  const float speed_ms = speed_kmh / 3.6f;
  const float aero_energy = edge.length_m * aero_factor * speed_ms * speed_ms / 3600.0f;
  const float distance_energy = edge.length_m / 1000.0f * base_consumption_wh_per_km;
  float energy = at_least(distance_energy + elevation_energy + aero_energy, kMinimumEdgeValue);
  // The energy is floored once before the learned scale and again after it, because a small scale
  // could push the value back under the floor.
  energy = static_cast<float>(static_cast<double>(energy) * learned_energy_scale);
  return at_least(energy, kMinimumEdgeValue);
}

// When shortest is set, both cost paths return the edge length, and the tables only feed
// max_speed_ms.
CarProfile CarProfile::with_builtin_tables(std::string name, bool shortest) {
  CarProfile profile;
  profile.name = std::move(name);
  profile.speed_table = builtin_speed_table();
  profile.road_class_factors = builtin_road_class_factors();
  profile.shortest = shortest;
  return profile;
}

float CarProfile::compute_cost_inline(const ProfileEdge& edge) const {
  if (toll_closes_edge(toll_avoidance, edge)) {
    return kImpassableCost;
  }
  if (shortest) {
    return edge.length_m;
  }
  return open_cost(measures_of(edge), class_speed_kmh(edge.highway), class_factor(edge.highway));
}

float CarProfile::open_cost(const EdgeMeasures& edge, float class_speed_kmh,
                            std::optional<float> class_factor) const {
  if (shortest) {
    return edge.length_m;
  }
  float speed_kmh = class_speed_kmh;
  if (edge.max_speed_kmh > 0) {
    speed_kmh = std::min(static_cast<float>(edge.max_speed_kmh), speed_kmh);
  }
  // Seconds are km divided by km/h, times 3600; for example, 500 m at 50 km/h gives 36 s. A class
  // absent from road_class_factors leaves the seconds unscaled, with no fallback factor.
  const float seconds = edge.length_m / 1000.0f / speed_kmh * 3600.0f;
  return class_factor ? seconds * *class_factor : seconds;
}

float CarProfile::class_speed_kmh(std::optional<std::string_view> highway) const {
  return lookup_speed(speed_table, highway);
}

std::optional<float> CarProfile::class_factor(std::optional<std::string_view> highway) const {
  const auto found = road_class_factors.find(class_name(highway));
  return found == road_class_factors.end() ? std::nullopt : std::optional<float>(found->second);
}

// This is the fastest table speed in m/s, never below 30 km/h (8.33 m/s); the built-in table gives
// about 33.3.
double CarProfile::max_speed_ms() const { return static_cast<double>(fastest_speed_kmh(speed_table)) / 3.6; }

}  // namespace tarnvel_routing
