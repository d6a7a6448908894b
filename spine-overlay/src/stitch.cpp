#include "spine_overlay/stitch.hpp"

#include <fmt/format.h>

#include "spine_overlay/path_join.hpp"
#include "spine_overlay/path_metrics.hpp"

namespace spine_overlay {
namespace {

using tarnvel_routing::MappedGraph;
using tarnvel_routing::RoutingProfile;

// Adds a leg to the piece, joining its nodes at the shared junction.
void append_leg(const MappedGraph& graph, StitchedPiece& piece, const Leg& leg) {
  concat_osm(piece.osm_ids, osm_ids_of(graph, leg.nodes));
  concat_u32(piece.nodes, leg.nodes);
  piece.length_m += leg.length_m;
  piece.cost += leg.cost;
  piece.energy_wh += leg.energy_wh;
  piece.time_s += leg.time_s;
}

// The node a leg arrived from at its end, for the next leg's approach.
std::optional<std::int64_t> approach_after(const MappedGraph& graph, const std::optional<Leg>& previous) {
  if (!previous || previous->nodes.size() < 2) {
    return std::nullopt;
  }
  return graph.node_osm_id(previous->nodes[previous->nodes.size() - 2]);
}

// Runs one leg and adds it to the piece; remembers it as the previous leg.
common::Status add_leg(const MappedGraph& graph, const RoutingProfile& profile, std::uint32_t from,
                       std::uint32_t to, std::uint64_t max_steps, StitchedPiece& piece,
                       std::optional<Leg>& previous) {
  auto leg = route_leg(graph, profile, from, to, max_steps, approach_after(graph, previous));
  if (!leg.ok()) {
    return std::move(leg).error();
  }
  append_leg(graph, piece, *leg);
  previous = std::move(leg).value();
  return {};
}

}  // namespace

common::Error route_err(const tarnvel_routing::RouteFindError& error) {
  return common::Error(error.message());
}

std::vector<std::int64_t> osm_ids_of(const MappedGraph& graph, const std::vector<std::uint32_t>& nodes) {
  std::vector<std::int64_t> ids;
  ids.reserve(nodes.size());
  for (const std::uint32_t node : nodes) {
    ids.push_back(graph.node_osm_id(node));
  }
  return ids;
}

common::Result<Leg> route_leg(const MappedGraph& graph, const RoutingProfile& profile, std::uint32_t from,
                              std::uint32_t to, std::uint64_t max_steps,
                              std::optional<std::int64_t> approach) {
  auto found = tarnvel_routing::find_route_with_approach(graph, from, to, profile, max_steps, approach);
  if (const auto* error = std::get_if<tarnvel_routing::RouteFindError>(&found)) {
    return route_err(*error);
  }
  auto& path = std::get<tarnvel_routing::RoutePath>(found);
  Leg leg;
  leg.length_m = graph_path_length_m_pub(graph, path.nodes);
  leg.cost = path.cost;
  leg.energy_wh = leg_energy(graph, path.nodes, profile);
  leg.time_s = graph_path_travel_time_s(graph, path.nodes, profile);
  leg.nodes = std::move(path.nodes);
  return leg;
}

common::Result<StitchedPiece> stitch_spine_route(const MappedGraph& graph, const SpineOverlay& overlay,
                                                 const RoutingProfile& profile, std::uint32_t spine_start,
                                                 std::uint32_t spine_end,
                                                 const std::vector<std::uint32_t>& cluster_path,
                                                 const std::vector<std::uint32_t>& candidate_path,
                                                 std::uint64_t max_steps) {
  if (cluster_path.empty()) {
    return common::Error("empty cluster path");
  }
  if (cluster_path.size() != candidate_path.size() + 1) {
    return common::Error(fmt::format("cluster path length {} does not match {} hops", cluster_path.size(),
                                     candidate_path.size()));
  }
  StitchedPiece piece;
  if (candidate_path.empty()) {
    auto leg = route_leg(graph, profile, spine_start, spine_end, max_steps, std::nullopt);
    if (!leg.ok()) {
      return std::move(leg).error();
    }
    append_leg(graph, piece, *leg);
    return piece;
  }
  std::optional<Leg> previous;
  std::uint32_t current = spine_start;
  for (const std::uint32_t index : candidate_path) {
    const std::optional<Candidate> candidate = overlay.candidate(index);
    if (!candidate) {
      return common::Error(fmt::format("invalid candidate index {}", index));
    }
    for (const std::uint32_t target : {candidate->entry_node, candidate->exit_node}) {
      if (auto status = add_leg(graph, profile, current, target, max_steps, piece, previous); !status.ok()) {
        return std::move(status).error();
      }
      current = target;
    }
  }
  if (auto status = add_leg(graph, profile, current, spine_end, max_steps, piece, previous); !status.ok()) {
    return std::move(status).error();
  }
  return piece;
}

}  // namespace spine_overlay
