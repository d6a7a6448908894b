#pragma once

#include <cstdint>
#include <limits>

namespace tarnvel_routing {

// Position of a node in the graph's node arrays, 0 … N−1.
using NodeIndex = std::uint32_t;
// Position of an edge in the graph's edge array, 0 … E−1.
using EdgeIndex = std::uint32_t;

// The all-ones index: names no node and no edge.
inline constexpr std::uint32_t kNoIndex = std::numeric_limits<std::uint32_t>::max();

// A node position as stored in the graph, degrees.
struct NodePosition {
  float lat = 0.0f;
  float lon = 0.0f;

  friend bool operator==(const NodePosition&, const NodePosition&) = default;
};

}  // namespace tarnvel_routing
