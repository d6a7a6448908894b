#include "orvex_router/charger_projection.hpp"

#include <algorithm>
#include <cmath>

#include "common/haversine.hpp"
#include "orvex_router/plug_rules.hpp"
#include "spine_overlay/path_metrics.hpp"
#include "spine_overlay/route.hpp"

namespace orvex_router {
namespace {

using routing_store::ChargerRecord;
using tarnvel_routing::MappedGraph;

constexpr double kMetresPerSample = 500.0;
constexpr std::size_t kMaxStride = 50;
constexpr std::size_t kMinHalfWindow = 20;
constexpr double kMetresPerDegree = 111000.0;
constexpr double kLocalSnapRadiusM = 1500.0;
constexpr double kMergeDistanceM = 2000.0;

struct Point {
  double lat = 0.0;
  double lon = 0.0;
};

struct Box {
  double south = 0.0;
  double north = 0.0;
  double west = 0.0;
  double east = 0.0;

  bool contains(double lat, double lon) const {
    return lat >= south && lat <= north && lon >= west && lon <= east;
  }
};

// A node of the route and its distance from the charger being placed.
struct Nearest {
  std::size_t index = 0;
  double distance_m = 0.0;
};

// What the projection needs of the route, computed once for all chargers.
struct RouteShape {
  std::vector<Point> points;
  std::vector<double> along_m;       // great-circle distance from the first node
  std::vector<bool> in_flagged_run;  // both edges touching the node are flagged
  Box corridor_box;                  // node box widened by the corridor
  std::size_t stride = 1;            // coarse sampling step, nodes
  std::size_t half_window = 0;       // search around a node inside a flagged run
};

std::vector<bool> flagged_edges(const MappedGraph& graph, std::span<const std::uint32_t> path) {
  std::vector<bool> flagged(path.size() - 1, false);
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (const auto edge = spine_overlay::edge_between(graph, path[i], path[i + 1])) {
      flagged[i] = graph.edge(*edge).flag_bit1;
    }
  }
  return flagged;
}

std::vector<bool> flagged_run_nodes(const std::vector<bool>& flagged_edges) {
  std::vector<bool> inside(flagged_edges.size() + 1, false);
  for (std::size_t i = 1; i < flagged_edges.size(); ++i) {
    inside[i] = flagged_edges[i - 1] && flagged_edges[i];
  }
  return inside;
}

// About one coarse sample per 500 m of route, 1 to 50 nodes apart.
std::size_t coarse_stride(std::size_t node_count, double route_m) {
  const double samples = route_m / kMetresPerSample;
  std::size_t whole_samples = 1;
  if (samples >= 2.0) {
    // More samples than nodes gives the smallest stride either way.
    whole_samples =
        samples < static_cast<double>(node_count) ? static_cast<std::size_t>(samples) : node_count;
  }
  return std::clamp<std::size_t>(node_count / whole_samples, 1, kMaxStride);
}

// The box around the points, widened by the corridor: in latitude by its
// length in degrees of a meridian, in longitude by the degrees of a
// parallel at the box's largest absolute latitude, where a degree of
// longitude is shortest.
Box corridor_box(const std::vector<Point>& points, double corridor_m) {
  Box box{points[0].lat, points[0].lat, points[0].lon, points[0].lon};
  for (const Point& p : points) {
    box.south = std::min(box.south, p.lat);
    box.north = std::max(box.north, p.lat);
    box.west = std::min(box.west, p.lon);
    box.east = std::max(box.east, p.lon);
  }
  const double lat_margin = corridor_m / kMetresPerDegree;
  box.south -= lat_margin;
  box.north += lat_margin;
  const double largest_abs_lat = std::min(std::max(std::abs(box.south), std::abs(box.north)), 90.0);
  const double lon_margin = corridor_m / (kMetresPerDegree * std::cos(largest_abs_lat * common::kDegToRad));
  box.west -= lon_margin;
  box.east += lon_margin;
  return box;
}

RouteShape route_shape(const MappedGraph& graph, std::span<const std::uint32_t> path, double corridor_m) {
  RouteShape shape;
  shape.points.reserve(path.size());
  shape.along_m.reserve(path.size());
  for (const std::uint32_t node : path) {
    const tarnvel_routing::NodePosition position = graph.node_lat_lon(node);
    const Point point{static_cast<double>(position.lat), static_cast<double>(position.lon)};
    shape.along_m.push_back(shape.points.empty()
                                ? 0.0
                                : shape.along_m.back() + common::haversine_m(shape.points.back().lat,
                                                                             shape.points.back().lon,
                                                                             point.lat, point.lon));
    shape.points.push_back(point);
  }
  shape.in_flagged_run = flagged_run_nodes(flagged_edges(graph, path));
  shape.corridor_box = corridor_box(shape.points, corridor_m);
  shape.stride = coarse_stride(path.size(), shape.along_m.back());
  shape.half_window = std::max(4 * shape.stride, kMinHalfWindow);
  return shape;
}

// The route node nearest to a charger, found by sampling every stride-th
// node and then scanning a stride either side of the best sample; earlier
// nodes win ties over later ones, the sample over its neighbours.
Nearest nearest_route_node(const RouteShape& shape, const common::HaversineTo& to_charger) {
  const auto distance = [&](std::size_t i) {
    return to_charger.from(shape.points[i].lat, shape.points[i].lon);
  };
  const std::size_t n = shape.points.size();
  const std::size_t s = shape.stride;
  Nearest best{0, distance(0)};
  for (std::size_t i = s; i < n; i += s) {
    if (const double d = distance(i); d < best.distance_m) {
      best = {i, d};
    }
  }
  const std::size_t sample = best.index;
  for (std::size_t i = sample >= s ? sample - s : 0; i < std::min(n, sample + s + 1); ++i) {
    if (const double d = distance(i); d < best.distance_m) {
      best = {i, d};
    }
  }
  return best;
}

// The nearest node outside any flagged run within the half window around
// `node`, the earlier on a tie; none when every node there is inside a run.
std::optional<Nearest> nearest_node_outside_runs(const RouteShape& shape,
                                                 const common::HaversineTo& to_charger, std::size_t node) {
  const std::size_t w = shape.half_window;
  std::optional<Nearest> best;
  for (std::size_t i = node >= w ? node - w : 0; i < std::min(shape.points.size(), node + w + 1); ++i) {
    if (shape.in_flagged_run[i]) {
      continue;
    }
    const double d = to_charger.from(shape.points[i].lat, shape.points[i].lon);
    if (!best || d < best->distance_m) {
      best = Nearest{i, d};
    }
  }
  return best;
}

// Where on the route the charger attaches; none when it lies beyond the
// corridor from every usable node.
std::optional<Nearest> attach_to_route(const RouteShape& shape, const ChargerRecord& charger,
                                       double corridor_m) {
  const common::HaversineTo to_charger(charger.lat, charger.lon);
  std::optional<Nearest> found = nearest_route_node(shape, to_charger);
  if (found->distance_m > corridor_m) {
    return std::nullopt;
  }
  if (shape.in_flagged_run[found->index]) {
    found = nearest_node_outside_runs(shape, to_charger, found->index);
    if (!found || found->distance_m > corridor_m) {
      return std::nullopt;
    }
  }
  return found;
}

std::optional<RouteStation> project_charger(const MappedGraph& graph, const RouteShape& shape,
                                            const ChargerRecord& charger,
                                            std::span<const std::string> vehicle_plugs,
                                            std::optional<double> vehicle_max_kw, double corridor_m) {
  if (!shape.corridor_box.contains(charger.lat, charger.lon)) {
    return std::nullopt;
  }
  if (!vehicle_plugs.empty() && !charger_has_compatible_plug(charger, vehicle_plugs)) {
    return std::nullopt;
  }
  const std::optional<Nearest> attached = attach_to_route(shape, charger, corridor_m);
  if (!attached) {
    return std::nullopt;
  }
  std::optional<ChargerPower> power =
      charger_effective_kw_and_display(charger, vehicle_plugs, vehicle_max_kw);
  if (!power) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> node =
      spine_overlay::snap_charger_local(graph, charger.lat, charger.lon, kLocalSnapRadiusM);
  if (!node) {
    return std::nullopt;
  }
  return RouteStation{
      .name = charger_station_name(charger),
      .display = std::move(power->display),
      .snap_node = node,
      .along_m = shape.along_m[attached->index],
      .lat = charger.lat,
      .lon = charger.lon,
      .id = charger.id,
      .effective_kw = power->effective_kw,
      .off_route_m = attached->distance_m,
      .forced = false,
  };
}

bool replaces(const RouteStation& candidate, const RouteStation& kept) {
  return candidate.effective_kw > kept.effective_kw ||
         (candidate.effective_kw == kept.effective_kw && candidate.off_route_m < kept.off_route_m);
}

// Folds each station closer than 2 km along the route to the last kept one
// into it; the next station is then measured from whichever was kept.
std::vector<RouteStation> merge_nearby(const std::vector<RouteStation>& sorted) {
  std::vector<RouteStation> kept;
  for (const RouteStation& station : sorted) {
    if (!kept.empty() && std::abs(station.along_m - kept.back().along_m) < kMergeDistanceM) {
      if (replaces(station, kept.back())) {
        kept.back() = station;
      }
    } else {
      kept.push_back(station);
    }
  }
  return kept;
}

}  // namespace

ProjectedStations project_chargers_onto_route(const MappedGraph& graph, std::span<const std::uint32_t> path,
                                              std::span<const ChargerRecord> chargers,
                                              std::span<const std::string> vehicle_plugs,
                                              std::optional<double> vehicle_max_kw, double corridor_m) {
  if (path.size() < 2 || chargers.empty()) {
    return {};
  }
  const RouteShape shape = route_shape(graph, path, corridor_m);
  ProjectedStations stations;
  for (const ChargerRecord& charger : chargers) {
    if (auto station = project_charger(graph, shape, charger, vehicle_plugs, vehicle_max_kw, corridor_m)) {
      stations.unmerged.push_back(std::move(*station));
    }
  }
  std::stable_sort(stations.unmerged.begin(), stations.unmerged.end(),
                   [](const RouteStation& a, const RouteStation& b) { return a.along_m < b.along_m; });
  stations.merged = merge_nearby(stations.unmerged);
  return stations;
}

}  // namespace orvex_router
