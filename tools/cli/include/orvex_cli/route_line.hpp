#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "orvex_cli/map_box.hpp"
#include "orvex_router.pb.h"

namespace orvex_cli {

// First and last vertex (both included) of a stretch of a route line.
struct VertexRange {
  std::size_t first = 0;
  std::size_t last = 0;

  friend bool operator==(const VertexRange&, const VertexRange&) = default;
};

// A route's polyline with the distance along it at every vertex. The plan
// measures distances over the road graph's edge lengths, which differ a
// little from great-circle distances between the vertices; the line's
// great-circle measure is therefore scaled so that the whole line measures
// the plan's total distance, and plan distances (maneuvers, leg ends) land
// on the vertices they belong to.
class RouteLine {
 public:
  RouteLine(std::vector<MapPoint> points, double total_distance_m);
  // The plan's polyline and total distance.
  explicit RouteLine(const orvex_router::PlanRouteResponse& plan);

  const std::vector<MapPoint>& points() const noexcept { return points_; }
  // Distance along the route at vertex i, in the plan's measure.
  double distance_at(std::size_t vertex) const { return along_m_[vertex]; }
  // The vertex nearest to `distance_m` along the route (the earlier one of
  // two equally near); 0 for an empty line.
  std::size_t vertex_at(double distance_m) const;
  // The stretch of every leg, given the legs' lengths in driving order: each
  // starts where the previous one ended, and the last one ends at the last
  // vertex.
  std::vector<VertexRange> leg_ranges(std::span<const double> leg_lengths_m) const;

 private:
  std::vector<MapPoint> points_;
  std::vector<double> along_m_;
};

}  // namespace orvex_cli
