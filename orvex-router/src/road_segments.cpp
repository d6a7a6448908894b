#include "orvex_router/road_segments.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "common/haversine.hpp"
#include "tarnvel_routing/spatial.hpp"

namespace orvex_router {
namespace {

using tarnvel_routing::EdgeInfo;
using tarnvel_routing::MappedGraph;

constexpr double kRadiusMargin = 1.05;

// (smaller node, larger node, class rank): one segment per road and class.
struct SegmentKey {
  std::uint32_t low;
  std::uint32_t high;
  std::uint8_t rank;
  friend bool operator==(const SegmentKey&, const SegmentKey&) = default;
};

struct SegmentKeyHash {
  std::size_t operator()(const SegmentKey& key) const noexcept {
    const std::uint64_t nodes = (std::uint64_t{key.low} << 32) | key.high;
    return std::hash<std::uint64_t>{}(nodes) ^ (std::size_t{key.rank} * 0x9e3779b97f4a7c15ULL);
  }
};

bool inside(const RoadSegmentQuery& box, double lat, double lon) {
  return box.min_latitude <= lat && lat <= box.max_latitude && box.min_longitude <= lon && lon <= box.max_longitude;
}

// Centre distances that do not compare (NaN) count as equal.
bool nearer(double a, double b) { return a < b; }

bool drawn_before(const RoadSegment& a, const RoadSegment& b) {
  if (a.class_rank != b.class_rank) {
    return a.class_rank < b.class_rank;
  }
  if (nearer(a.centre_distance_m, b.centre_distance_m)) {
    return true;
  }
  if (nearer(b.centre_distance_m, a.centre_distance_m)) {
    return false;
  }
  return a.id < b.id;
}

RoadSegment make_segment(const MappedGraph& graph, const tarnvel_routing::EvProfile& profile,
                         std::uint32_t source, std::uint32_t edge, const EdgeInfo& info, double centre_lat,
                         double centre_lon) {
  const auto from = graph.node_lat_lon(source);
  const auto to = graph.node_lat_lon(info.target);
  RoadSegment segment;
  segment.id = (std::uint64_t{source} << 32) | edge;
  segment.highway = info.highway.value_or("road");
  segment.class_rank = road_class_rank(segment.highway);
  segment.source_lat = from.lat;
  segment.source_lon = from.lon;
  segment.target_lat = to.lat;
  segment.target_lon = to.lon;
  const double mid_lat = (segment.source_lat + segment.target_lat) / 2.0;
  const double mid_lon = (segment.source_lon + segment.target_lon) / 2.0;
  segment.centre_distance_m = common::haversine_m(centre_lat, centre_lon, mid_lat, mid_lon);
  segment.energy_wh = profile.compute_energy_inline(tarnvel_routing::profile_edge(info));
  segment.length_m = info.length_m;
  if (info.has_elevation) {
    segment.elevation_start_m = info.elevation_from_m;
    segment.elevation_end_m = info.elevation_to_m;
  }
  return segment;
}

}  // namespace

double RoadSegment::energy_wh_per_km() const {
  return length_m > 1.0F ? static_cast<double>(energy_wh) / (static_cast<double>(length_m) / 1000.0) : 0.0;
}

std::size_t road_segment_cap(std::int32_t zoom_level) {
  if (zoom_level < 10) return 5000;
  if (zoom_level < 12) return 10000;
  if (zoom_level < 15) return 18000;
  return 30000;
}

std::uint8_t road_class_rank(std::string_view highway) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 13> kRanks = {{
      {"motorway", 0}, {"motorway_link", 0}, {"trunk", 1}, {"trunk_link", 1}, {"primary", 2},
      {"primary_link", 2}, {"secondary", 3}, {"secondary_link", 3}, {"tertiary", 4}, {"tertiary_link", 4},
      {"residential", 5}, {"service", 5}, {"unclassified", 5},
  }};
  for (const auto& [name, rank] : kRanks) {
    if (name == highway) {
      return rank;
    }
  }
  return 6;
}

std::vector<RoadSegment> RoadSegmentsService::get_road_segments(const RoadSegmentQuery& query) const {
  const MappedGraph& graph = context_->graph();
  const double centre_lat = (query.min_latitude + query.max_latitude) / 2.0;
  const double centre_lon = (query.min_longitude + query.max_longitude) / 2.0;
  const double radius_m =
      std::max(common::haversine_m(query.min_latitude, query.min_longitude, centre_lat, centre_lon),
               common::haversine_m(query.max_latitude, query.max_longitude, centre_lat, centre_lon)) *
      kRadiusMargin;

  std::vector<RoadSegment> segments;
  std::unordered_set<SegmentKey, SegmentKeyHash> taken;
  for (const auto& candidate : tarnvel_routing::find_within(graph, centre_lat, centre_lon, radius_m)) {
    const std::uint32_t source = candidate.node;
    const auto position = graph.node_lat_lon(source);
    if (!inside(query, position.lat, position.lon) || graph.out_edges(source).empty()) {
      continue;
    }
    for (const std::uint32_t edge : graph.out_edges(source)) {
      const EdgeInfo info = graph.edge(edge);
      const std::uint8_t rank = road_class_rank(info.highway.value_or("road"));
      const SegmentKey key{std::min(source, info.target), std::max(source, info.target), rank};
      if (!taken.insert(key).second) {
        continue;
      }
      segments.push_back(make_segment(graph, profile_, source, edge, info, centre_lat, centre_lon));
    }
  }
  std::stable_sort(segments.begin(), segments.end(), drawn_before);
  segments.resize(std::min(segments.size(), road_segment_cap(query.zoom_level)));
  return segments;
}

}  // namespace orvex_router
