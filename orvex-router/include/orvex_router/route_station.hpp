#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvex_router {

// A charger placed along a route.
struct RouteStation {
  std::string name{};
  std::string display{};  // plug description; may be empty
  // Where the car leaves the road network to charge.
  std::optional<std::uint32_t> snap_node{};
  // Distance from the route start to the route node the charger is
  // attached to: the great-circle lengths between the route's nodes, summed.
  double along_m = 0.0;
  double lat = 0.0;
  double lon = 0.0;
  std::int64_t id = 0;
  double effective_kw = 0.0;  // the power the vehicle can draw
  double off_route_m = 0.0;   // great-circle distance from that route node
  bool forced = false;        // placed by a charge-here pin of the driver

  friend bool operator==(const RouteStation&, const RouteStation&) = default;
};

}  // namespace orvex_router
