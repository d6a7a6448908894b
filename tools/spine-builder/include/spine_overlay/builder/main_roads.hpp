#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "tarnvel_routing/edge_info.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace spine_overlay::builder {

// The road classes the skeleton is made of, most important first, each with
// its link roads ("motorway" brings "motorway_link"). A class's level is its
// position in that list; its rank orders the class before its links:
// rank = 2 × level, and 2 × level + 1 for the links.
class MainRoads {
 public:
  // Fails for a name that is no road class, and for an empty list.
  static common::Result<MainRoads> from_class_names(std::span<const std::string> names);

  // The rank of a road class; nothing for classes off the main network.
  std::optional<std::uint8_t> rank(std::optional<std::string_view> highway) const noexcept;
  // A main-network edge: a main class, open to everyone (access code 0).
  bool is_main_edge(const tarnvel_routing::EdgeInfo& edge) const noexcept;
  // The best rank over a node's main-network edges, in and out; nothing for
  // a node outside the graph's main component or without such an edge.
  std::optional<std::uint8_t> node_rank(const tarnvel_routing::MappedGraph& graph,
                                        tarnvel_routing::NodeIndex node) const;

  static std::uint8_t level_of_rank(std::uint8_t rank) noexcept {
    return static_cast<std::uint8_t>(rank / 2);
  }

 private:
  // Rank by road-class code; nothing for classes off the main network.
  std::array<std::optional<std::uint8_t>, tarnvel_routing::kRoadClassNames.size()> rank_by_class_{};
};

}  // namespace spine_overlay::builder
