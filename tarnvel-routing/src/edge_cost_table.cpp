/*
 * Looks up, once per profile, the speed and class factor of every road-class entry and, for every
 * country number, whether the profile's toll avoidance closes a tolled edge there. The answers are
 * stored in fixed arrays.
 */
#include "tarnvel_routing/edge_cost_table.hpp"

namespace tarnvel_routing {
namespace {

std::optional<std::string_view> class_of_entry(std::size_t entry) {
  return road_class_name(static_cast<std::uint8_t>(entry));
}

}  // namespace

EdgeCostTable::EdgeCostTable(const RoutingProfile& profile) {
  const TollAvoidance* avoidance = nullptr;
  if (const auto* ev = std::get_if<EvProfile>(&profile)) {
    ev_ = ev;
    avoidance = &ev->toll_avoidance;
    for (std::size_t entry = 0; entry < classes_.size(); ++entry) {
      const auto highway = class_of_entry(entry);
      // EV entries are always marked as having a factor.
      classes_[entry] = ClassEntry{ev->class_speed_kmh(highway), ev->road_class_factor(highway), true};
    }
  } else {
    // Any profile that is not an EvProfile is read as a CarProfile.
    car_ = &std::get<CarProfile>(profile);
    avoidance = &car_->toll_avoidance;
    for (std::size_t entry = 0; entry < classes_.size(); ++entry) {
      const auto highway = class_of_entry(entry);
      const std::optional<float> factor = car_->class_factor(highway);
      // A car class without its own factor gets 1.0 but is marked as having none, so it stays
      // distinct from an explicit 1.0.
      classes_[entry] = ClassEntry{car_->class_speed_kmh(highway), factor.value_or(1.0f), factor.has_value()};
    }
  }
  for (std::size_t number = 0; number < toll_closed_.size(); ++number) {
    // A tolled probe edge in the given country, with every other field left at its default.
    ProfileEdge toll_edge;
    toll_edge.toll = true;
    toll_edge.country = country_code(static_cast<std::uint8_t>(number));
    toll_closed_[number] = toll_closes_edge(*avoidance, toll_edge);
  }
}

}  // namespace tarnvel_routing
