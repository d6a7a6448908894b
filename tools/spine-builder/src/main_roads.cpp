/*
 * Maps highway class names to ranks. The class at list position k gets rank 2k, and its _link
 * class, where one exists, gets 2k+1. A lower rank is therefore more important, and each link sits
 * just below its road. An edge counts as main only with access 0 and a ranked class. A node's rank
 * is the best rank among such edges touching it, incoming or outgoing.
 */
#include "spine_overlay/builder/main_roads.hpp"

namespace spine_overlay::builder {

using tarnvel_routing::EdgeInfo;
using tarnvel_routing::MappedGraph;
using tarnvel_routing::NodeIndex;

common::Result<MainRoads> MainRoads::from_class_names(std::span<const std::string> names) {
  if (names.empty()) {
    return common::Error("no main road classes given");
  }
  MainRoads roads;
  std::uint8_t level = 0;
  for (const std::string& name : names) {
    const auto code = tarnvel_routing::road_class_code(name);
    if (!code) {
      return common::Error("unknown road class \"" + name + "\"");
    }
    // A class listed twice keeps its first, better rank while level still advances;
    // "trunk,motorway,trunk" leaves trunk at 0 and gives motorway 2.
    if (!roads.rank_by_class_[*code]) {
      roads.rank_by_class_[*code] = static_cast<std::uint8_t>(2 * level);
    }
    if (const auto link = tarnvel_routing::road_class_code(name + "_link");
        link && !roads.rank_by_class_[*link]) {
      roads.rank_by_class_[*link] = static_cast<std::uint8_t>(2 * level + 1);
    }
    ++level;
  }
  return roads;
}

std::optional<std::uint8_t> MainRoads::rank(std::optional<std::string_view> highway) const noexcept {
  if (!highway) {
    return std::nullopt;
  }
  const auto code = tarnvel_routing::road_class_code(*highway);
  return code ? rank_by_class_[*code] : std::nullopt;
}

bool MainRoads::is_main_edge(const EdgeInfo& edge) const noexcept {
  return edge.access == 0 && rank(edge.highway).has_value();
}

std::optional<std::uint8_t> MainRoads::node_rank(const MappedGraph& graph, NodeIndex node) const {
  // Nodes outside the graph's main component never get a rank, so they never join a cluster.
  if (!graph.in_main_component(node)) {
    return std::nullopt;
  }
  std::optional<std::uint8_t> best;
  const auto offer = [&](const EdgeInfo& edge) {
    if (edge.access != 0) {
      return;
    }
    if (const auto edge_rank = rank(edge.highway); edge_rank && (!best || *edge_rank < *best)) {
      best = edge_rank;
    }
  };
  for (const auto edge : graph.out_edges(node)) {
    offer(graph.edge(edge));
  }
  for (const auto incoming : graph.in_edges(node)) {
    offer(graph.edge(incoming.edge));
  }
  return best;
}

}  // namespace spine_overlay::builder
