#include "tarnvel_routing/edge_cost_table.hpp"

#include <algorithm>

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
      classes_[entry] = ClassEntry{ev->class_speed_kmh(highway), ev->road_class_factor(highway), true};
    }
  } else {
    car_ = &std::get<CarProfile>(profile);
    avoidance = &car_->toll_avoidance;
    for (std::size_t entry = 0; entry < classes_.size(); ++entry) {
      const auto highway = class_of_entry(entry);
      const std::optional<float> factor = car_->class_factor(highway);
      classes_[entry] = ClassEntry{car_->class_speed_kmh(highway), factor.value_or(1.0f), factor.has_value()};
    }
  }
  for (std::size_t number = 0; number < toll_closed_.size(); ++number) {
    ProfileEdge toll_edge;
    toll_edge.toll = true;
    toll_edge.country = country_code(static_cast<std::uint8_t>(number));
    toll_closed_[number] = toll_closes_edge(*avoidance, toll_edge);
  }
}

float EdgeCostTable::cost(const SearchEdge& edge) const {
  if (edge.toll && toll_closed_[edge.country]) {
    return kImpassableCost;
  }
  const ClassEntry& entry = classes_[std::min<std::size_t>(edge.road_class, kUnnamedClass)];
  const EdgeMeasures measures{edge.length_m, edge.elevation_from_m, edge.elevation_to_m, edge.has_elevation,
                              edge.max_speed_kmh};
  if (ev_ != nullptr) {
    return ev_->open_cost(measures, entry.speed_kmh, entry.factor);
  }
  return car_->open_cost(measures, entry.speed_kmh,
                         entry.has_factor ? std::optional<float>(entry.factor) : std::nullopt);
}

}  // namespace tarnvel_routing
