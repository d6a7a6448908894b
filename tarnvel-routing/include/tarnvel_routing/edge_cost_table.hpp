#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "tarnvel_routing/edge_info.hpp"
#include "tarnvel_routing/profile.hpp"
#include "tarnvel_routing/search_edge.hpp"

namespace tarnvel_routing {

// A profile's class speeds, class factors and closed toll countries,
// looked up once by road-class code and country number, so that pricing an
// edge in a search takes no text lookups. cost() gives the very bits that
// the profile's compute_cost_inline gives for the same edge. The table
// refers to the profile, which must outlive it and stay unchanged.
class EdgeCostTable {
 public:
  explicit EdgeCostTable(const RoutingProfile& profile);

  // The profile's search cost of the edge; kImpassableCost for a toll road
  // in a country whose tolls are avoided.
  float cost(const SearchEdge& edge) const {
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

 private:
  struct ClassEntry {
    float speed_kmh = 0.0f;
    float factor = 1.0f;
    bool has_factor = false;
  };
  // One entry per named class, then the one for edges without a class.
  static constexpr std::size_t kUnnamedClass = kRoadClassNames.size();

  const EvProfile* ev_ = nullptr;
  const CarProfile* car_ = nullptr;
  std::array<ClassEntry, kUnnamedClass + 1> classes_{};
  std::array<bool, 256> toll_closed_{};  // by country number
};

}  // namespace tarnvel_routing
