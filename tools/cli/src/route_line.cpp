/*
 * Turns a planned route's polyline into a line whose vertices carry their distance from the start,
 * and maps distances back to vertices. The constructor adds up great-circle distances between
 * neighbouring points. It then rescales them so the last vertex sits at the plan's reported total,
 * but only when both the measured length and that total are positive and finite. vertex_at
 * searches these distances for the nearest vertex. leg_ranges uses vertex_at to cut the vertices
 * into consecutive ranges, one per leg.
 */
#include "orvex_cli/route_line.hpp"

#include <algorithm>
#include <cmath>

#include "common/haversine.hpp"

namespace orvex_cli {
namespace {

std::vector<MapPoint> polyline_points(const orvex_router::PlanRouteResponse& plan) {
  std::vector<MapPoint> points;
  points.reserve(static_cast<std::size_t>(plan.route_polyline_size()));
  for (const orvex_router::LatLon& point : plan.route_polyline()) {
    points.push_back({point.latitude(), point.longitude()});
  }
  return points;
}

}  // namespace

// along_m_ gets one entry per point, in order: 0 for the first point, then the running haversine
// total, so it never decreases and stays sorted for the binary search in vertex_at.
RouteLine::RouteLine(std::vector<MapPoint> points, double total_distance_m) : points_(std::move(points)) {
  along_m_.reserve(points_.size());
  double measured = 0.0;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    if (i > 0) {
      measured += common::haversine_m(points_[i - 1].latitude, points_[i - 1].longitude, points_[i].latitude,
                                      points_[i].longitude);
    }
    along_m_.push_back(measured);
  }
  // Example: the points measure 9,800 m and the plan reports 10,000 m, so every along value is
  // multiplied by about 1.0204. A line of fewer than two distinct points, or a zero, negative or
  // NaN total, keeps the measured values.
  const bool scalable = measured > 0.0 && std::isfinite(total_distance_m) && total_distance_m > 0.0;
  if (scalable) {
    const double scale = total_distance_m / measured;
    for (double& along : along_m_) along *= scale;
  }
}

RouteLine::RouteLine(const orvex_router::PlanRouteResponse& plan)
    : RouteLine(polyline_points(plan), plan.total_distance_m()) {}

// Ties go to the earlier vertex. With along {0, 100, 250} and 180 m, lower_bound lands on 250 and
// the previous entry is 100; 80 > 70, so index 2 is returned. Distances before the start give 0,
// distances past the end give the last index, and an empty line gives 0.
std::size_t RouteLine::vertex_at(double distance_m) const {
  if (along_m_.empty()) return 0;
  const auto after = std::lower_bound(along_m_.begin(), along_m_.end(), distance_m);
  if (after == along_m_.begin()) return 0;
  if (after == along_m_.end()) return along_m_.size() - 1;
  const auto before = after - 1;
  const bool before_is_nearer = distance_m - *before <= *after - distance_m;
  return static_cast<std::size_t>((before_is_nearer ? before : after) - along_m_.begin());
}

// Each range starts at the vertex where the previous one ended, so neighbouring legs share a
// vertex. max(first, …) keeps a range from running backwards. The final leg always ends at the
// last vertex, whatever the lengths add up to. No points or no legs gives no ranges.
std::vector<VertexRange> RouteLine::leg_ranges(std::span<const double> leg_lengths_m) const {
  std::vector<VertexRange> ranges;
  if (points_.empty()) return ranges;
  const std::size_t last_vertex = points_.size() - 1;
  double leg_end_m = 0.0;
  std::size_t first = 0;
  for (std::size_t leg = 0; leg < leg_lengths_m.size(); ++leg) {
    leg_end_m += leg_lengths_m[leg];
    const bool final_leg = leg + 1 == leg_lengths_m.size();
    const std::size_t last = final_leg ? last_vertex : std::max(first, vertex_at(leg_end_m));
    ranges.push_back({first, last});
    first = last;
  }
  return ranges;
}

}  // namespace orvex_cli
