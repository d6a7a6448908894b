/*
 * Chooses the road segments to draw for a map bounding box. A spatial search finds nodes within a
 * circle around the box centre, and nodes outside the box itself are dropped. Each out-edge
 * becomes a small candidate keyed by its unordered node pair and class rank, so both directions of
 * a road yield one segment. Candidates are sorted by class rank, then centre distance, then id,
 * and cut to a zoom-dependent cap. Only the survivors are expanded into full RoadSegments, with
 * energy from the EV profile.
 */
#include "orvex_router/road_segments.hpp"

#include <algorithm>
#include <array>

#include "common/haversine.hpp"
#include "segment_key_set.hpp"
#include "tarnvel_routing/spatial.hpp"

namespace orvex_router {
namespace {

using tarnvel_routing::EdgeInfo;
using tarnvel_routing::MappedGraph;

// The search radius is 5% beyond the larger of the two measured corner distances.
constexpr double kRadiusMargin = 1.05;

bool inside(const RoadSegmentQuery& box, double lat, double lon) {
  return box.min_latitude <= lat && lat <= box.max_latitude && box.min_longitude <= lon &&
         lon <= box.max_longitude;
}

// What the drawing order needs of a segment. Candidates are sorted in this
// small form; the segments themselves are made only for those within the cap.
struct SegmentCandidate {
  // Packing the source node and edge index lets make_segment recover both without a lookup.
  std::uint64_t id = 0;  // source node index × 2^32 + edge index
  double centre_distance_m = 0.0;
  // The default 6 equals the rank road_class_rank gives to unknown highway kinds.
  std::uint8_t class_rank = 6;
};

// Centre distances that do not compare (NaN) count as equal.
bool nearer(double a, double b) { return a < b; }

// Lower ranks come first, then nearer centres, then the smaller id. With NaN distances both nearer
// tests fail, so the id decides.
bool drawn_before(const SegmentCandidate& a, const SegmentCandidate& b) {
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

std::uint64_t segment_id(std::uint32_t source, std::uint32_t edge) {
  return (std::uint64_t{source} << 32) | edge;
}

// From the box centre to the midpoint of the segment's two nodes.
double centre_distance_m(const MappedGraph& graph, std::uint32_t source, std::uint32_t target,
                         double centre_lat, double centre_lon) {
  const auto from = graph.node_lat_lon(source);
  const auto to = graph.node_lat_lon(target);
  // The midpoint is averaged in plain degrees.
  const double mid_lat = (static_cast<double>(from.lat) + static_cast<double>(to.lat)) / 2.0;
  const double mid_lon = (static_cast<double>(from.lon) + static_cast<double>(to.lon)) / 2.0;
  return common::haversine_m(centre_lat, centre_lon, mid_lat, mid_lon);
}

RoadSegment make_segment(const MappedGraph& graph, const tarnvel_routing::EvProfile& profile,
                         const SegmentCandidate& candidate) {
  const auto source = static_cast<std::uint32_t>(candidate.id >> 32);
  const auto edge = static_cast<std::uint32_t>(candidate.id & 0xFFFFFFFFU);
  const EdgeInfo info = graph.edge(edge);
  const auto from = graph.node_lat_lon(source);
  const auto to = graph.node_lat_lon(info.target);
  RoadSegment segment;
  segment.id = candidate.id;
  // A missing highway tag is stored as "road".
  segment.highway = info.highway.value_or("road");
  segment.class_rank = candidate.class_rank;
  segment.source_lat = from.lat;
  segment.source_lon = from.lon;
  segment.target_lat = to.lat;
  segment.target_lon = to.lon;
  segment.centre_distance_m = candidate.centre_distance_m;
  segment.energy_wh = profile.compute_energy_inline(tarnvel_routing::profile_edge(info));
  segment.length_m = info.length_m;
  // Elevations stay at their defaults when the edge has none.
  if (info.has_elevation) {
    segment.elevation_start_m = info.elevation_from_m;
    segment.elevation_end_m = info.elevation_to_m;
  }
  return segment;
}

}  // namespace

double RoadSegment::energy_wh_per_km() const {
  // Segments of 1 m or less report 0 instead of a huge rate. Example: 60 Wh over 500 m gives 120
  // Wh/km.
  return length_m > 1.0F ? static_cast<double>(energy_wh) / (static_cast<double>(length_m) / 1000.0) : 0.0;
}

// A higher zoom level allows more segments.
std::size_t road_segment_cap(std::int32_t zoom_level) {
  if (zoom_level < 10) return 5000;
  if (zoom_level < 12) return 10000;
  if (zoom_level < 15) return 18000;
  return 30000;
}

// Unknown kinds, including "road", get 6 and are drawn after all listed classes.
std::uint8_t road_class_rank(std::string_view highway) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 13> kRanks = {{
      {"motorway", 0},
      {"motorway_link", 0},
      {"trunk", 1},
      {"trunk_link", 1},
      {"primary", 2},
      {"primary_link", 2},
      {"secondary", 3},
      {"secondary_link", 3},
      {"tertiary", 4},
      {"tertiary_link", 4},
      {"residential", 5},
      {"service", 5},
      {"unclassified", 5},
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

  const auto nodes = tarnvel_routing::find_within(graph, centre_lat, centre_lon, radius_m);
  std::vector<SegmentCandidate> candidates;
  candidates.reserve(nodes.size());
  SegmentKeySet taken(nodes.size());  // about one key per node: most roads are two-way
  for (const auto& near : nodes) {
    const std::uint32_t source = near.node;
    const auto position = graph.node_lat_lon(source);
    // The circle covers more than the box, so nodes outside the box are skipped here, along with
    // nodes that have no outgoing edges.
    if (!inside(query, position.lat, position.lon) || graph.out_edges(source).empty()) {
      continue;
    }
    for (const std::uint32_t edge : graph.out_edges(source)) {
      const EdgeInfo info = graph.edge(edge);
      const std::uint8_t rank = road_class_rank(info.highway.value_or("road"));
      // The key ignores direction but includes the rank, so one node pair with two differently
      // classed edges keeps both.
      const SegmentKey key{std::min(source, info.target), std::max(source, info.target), rank};
      if (!taken.insert(key)) {
        continue;
      }
      candidates.push_back({segment_id(source, edge),
                            centre_distance_m(graph, source, info.target, centre_lat, centre_lon), rank});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), drawn_before);
  // Truncating after the sort keeps the highest-priority candidates, and only these are built
  // below.
  candidates.resize(std::min(candidates.size(), road_segment_cap(query.zoom_level)));

  std::vector<RoadSegment> segments;
  segments.reserve(candidates.size());
  for (const SegmentCandidate& candidate : candidates) {
    segments.push_back(make_segment(graph, profile_, candidate));
  }
  return segments;
}

}  // namespace orvex_router
