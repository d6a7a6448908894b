#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarnvel_routing/graph_types.hpp"
#include "tarnvel_routing/graph_writer.hpp"

namespace tarnvel_routing::test_graph {

// Small road graphs for tests, described as an ASCII map or as a table of
// named nodes and edges, written with GraphWriter. Misuse (an unknown node
// name, a duplicate name) is a mistake in the test and aborts with a message.
//
//   auto built = TestGraph::from_ascii(R"(
//       a---b---c
//           |
//           d
//   )").road("abc").oneway("bd", {.highway = "service"}).build();
//   open built.image, then use built.node("b"), built.edge("b", "d").

// Attributes of the edges one call adds.
struct EdgeSpec {
  std::optional<std::string> highway{};  // class name; none = no class
  std::uint8_t max_speed_kmh = 0;
  std::optional<std::string> country{};  // two-letter code
  std::uint8_t access = 0;
  bool toll = false;
  bool flag_bit1 = false;
  bool flag_bit2 = false;
  std::optional<float> length_m{};                        // default: great-circle distance of the ends
  std::optional<std::pair<float, float>> elevations_m{};  // (from, to), sets has_elevation
  std::string ref{};                                      // labels; empty = none
  std::string name{};
  std::string destination{};
  std::string destination_ref{};
  std::uint8_t lanes = 0;
};

struct NodeSpec {
  std::optional<std::int64_t> osm_id{};  // default: 1000 + node index
  std::uint8_t junction_kind = 0;
  std::string exit_ref{};  // empty = none
};

// Placement of ASCII-map characters: the top-left character sits at the
// origin, each column `metres_per_column` further east, each line
// `metres_per_line` further south.
struct AsciiScale {
  double origin_lat = 47.0;
  double origin_lon = 9.0;
  double metres_per_column = 10.0;
  double metres_per_line = 20.0;
};

// A written test graph and the indices its names received.
struct BuiltTestGraph {
  GraphImage image;
  std::map<std::string, NodeIndex, std::less<>> nodes;
  std::vector<std::pair<NodeIndex, NodeIndex>> edges;  // (from, to) by edge index

  NodeIndex node(std::string_view name) const;
  // The first edge from `from` to `to`.
  EdgeIndex edge(std::string_view from, std::string_view to) const;
  // Writes the image to `directory`/`file_name` and returns the path.
  std::filesystem::path write_to(const std::filesystem::path& directory, std::string_view file_name) const;
};

// Where a lattice lies and how far apart its nodes are, in degrees.
struct LatticeScale {
  double south = 47.0;
  double west = 9.0;
  double lat_step = 0.0002;
  double lon_step = 0.0003;
};

class TestGraph {
 public:
  // Every letter or digit of `map` becomes a node named by it; nodes get
  // indices in the order of their names. Other characters are drawing only:
  // edges are added with `road`, `oneway` and `edge`.
  static TestGraph from_ascii(std::string_view map, AsciiScale scale = {});
  // A rows × cols lattice: node "n<row × cols + col>" at (south + row ×
  // lat_step, west + col × lon_step), joined to its east and north neighbours
  // in both directions with `spec`.
  static TestGraph lattice(int rows, int cols, const LatticeScale& scale, const EdgeSpec& spec = {});

  // A node at a coordinate; indices follow the order of the calls.
  TestGraph& node(std::string name, double lat, double lon, NodeSpec spec = {});
  // Attributes of a node placed by the map.
  TestGraph& set_node(std::string_view name, NodeSpec spec);
  // One directed edge.
  TestGraph& edge(std::string_view from, std::string_view to, EdgeSpec spec = {});
  // Edges in both directions between consecutive nodes of `chain`, a string
  // of one-character names ("abc": a↔b, b↔c).
  TestGraph& road(std::string_view chain, EdgeSpec spec = {});
  // Edges in the direction of `chain` only.
  TestGraph& oneway(std::string_view chain, EdgeSpec spec = {});
  // Turning from the edge from→via into via→to is forbidden.
  TestGraph& forbid_pair(std::string_view from, std::string_view via, std::string_view to);
  // Driving from→via→to is forbidden, by the nodes' OSM ids.
  TestGraph& forbid_triple(std::string_view from, std::string_view via, std::string_view to);

  // Writes the graph. Edges are ordered by tail node, keeping the order of
  // the calls among edges of the same tail.
  BuiltTestGraph build(GraphWriterOptions options = {}) const;

 private:
  struct Node {
    std::string name{};
    double lat;
    double lon;
    NodeSpec spec;
  };
  struct Edge {
    NodeIndex from;
    NodeIndex to;
    EdgeSpec spec;
  };
  NodeIndex index_of(std::string_view name) const;

  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  std::vector<std::array<NodeIndex, 3>> forbidden_pairs_;
  std::vector<std::array<NodeIndex, 3>> forbidden_triples_;
};

}  // namespace tarnvel_routing::test_graph
