/*
 * Builds small routing graphs for tests from node names. Nodes are placed from an ASCII sketch, as
 * a lattice or at explicit coordinates, and edges and turn restrictions are recorded against node
 * positions. build() then passes everything to GraphWriter and returns the image. Edges are
 * written sorted by tail node. BuiltTestGraph keeps the name-to-index map and each written edge's
 * (from, to) pair, so tests can look both up again. Any misuse (unknown name, duplicate node,
 * unknown road class or country, writer error) prints a message and aborts the process.
 */
#include "orvex_testing/test_graph.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "common/haversine.hpp"
#include "tarnvel_routing/edge_info.hpp"

namespace tarnvel_routing::test_graph {
namespace {

// Metres per degree of latitude on a sphere of kEarthRadiusM; this is also metres per degree of
// longitude at the equator.
constexpr double kMetresPerDegree = common::kEarthRadiusM * common::kDegToRad;

// Aborts instead of throwing, so a wrong test setup stops at once with its message on stderr.
[[noreturn]] void misuse(const std::string& what) {
  std::fprintf(stderr, "test graph: %s\n", what.c_str());
  std::abort();
}

std::uint32_t label(GraphWriter& writer, LabelPool pool, const std::string& text) {
  // Empty text maps to label 0 without entering the pool; any other text gets the writer's label
  // id.
  return text.empty() ? 0 : writer.add_label(pool, text);
}

WriterEdge writer_edge(GraphWriter& writer, NodeIndex from, NodeIndex to, const EdgeSpec& spec,
                       float length_m) {
  WriterEdge edge;
  edge.from = from;
  edge.to = to;
  // A length_m in the spec overrides the measured distance; the town map uses this to give the
  // link n → o 90 m.
  edge.length_m = spec.length_m.value_or(length_m);
  // Road class and country keep the WriterEdge defaults when the spec leaves them unset, and a
  // name the lookup does not know aborts.
  if (spec.highway) {
    const auto code = road_class_code(*spec.highway);
    if (!code) {
      misuse("unknown road class " + *spec.highway);
    }
    edge.road_class = *code;
  }
  if (spec.country) {
    const auto number = country_number(*spec.country);
    if (!number) {
      misuse("unknown country " + *spec.country);
    }
    edge.country = *number;
  }
  edge.max_speed_kmh = spec.max_speed_kmh;
  edge.access = spec.access;
  edge.toll = spec.toll;
  edge.flag_bit1 = spec.flag_bit1;
  edge.flag_bit2 = spec.flag_bit2;
  // The first elevation goes to the edge's from end and the second to its to end.
  if (spec.elevations_m) {
    edge.has_elevation = true;
    edge.elevation_from_m = spec.elevations_m->first;
    edge.elevation_to_m = spec.elevations_m->second;
  }
  edge.ref_label = label(writer, LabelPool::road_ref, spec.ref);
  edge.name_label = label(writer, LabelPool::street_name, spec.name);
  edge.destination_label = label(writer, LabelPool::destination, spec.destination);
  edge.destination_ref_label = label(writer, LabelPool::destination, spec.destination_ref);
  edge.lanes = spec.lanes;
  return edge;
}

}  // namespace

TestGraph TestGraph::from_ascii(std::string_view map, AsciiScale scale) {
  struct Placed {
    char name;
    std::size_t line;
    std::size_t column;
  };
  std::vector<Placed> placed;
  std::size_t line = 0;
  std::size_t column = 0;
  for (const char c : map) {
    if (c == '\n') {
      ++line;
      column = 0;
      continue;
    }
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      placed.push_back({c, line, column});
    }
    ++column;
  }
  // Sorting by character makes node order alphabetical whatever the layout, so d gets position 0
  // in the town map. A repeated character reaches node() twice, and the second call aborts.
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.name < b.name; });
  // A degree of longitude shrinks with cos(latitude), so columns are converted with this scale to
  // keep east–west metres true at origin_lat.
  const double lon_metres_per_degree = kMetresPerDegree * std::cos(scale.origin_lat * common::kDegToRad);
  TestGraph graph;
  for (const Placed& p : placed) {
    graph.node(
        std::string(1, p.name),
        scale.origin_lat - static_cast<double>(p.line) * scale.metres_per_line / kMetresPerDegree,
        scale.origin_lon + static_cast<double>(p.column) * scale.metres_per_column / lon_metres_per_degree);
  }
  return graph;
}

// Names each node "n" followed by row × cols + col, so row 1, column 2 of a 3-wide lattice is n5.
// Rows step north by lat_step and columns east by lon_step, and each pair of neighbours gets an
// edge in both directions with the same spec.
TestGraph TestGraph::lattice(int rows, int cols, const LatticeScale& scale, const EdgeSpec& spec) {
  TestGraph map;
  const auto name = [cols](int row, int col) {
    std::string text = "n";
    text += std::to_string(row * cols + col);
    return text;
  };
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      map.node(name(row, col), scale.south + row * scale.lat_step, scale.west + col * scale.lon_step);
    }
  }
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      if (col + 1 < cols)
        map.edge(name(row, col), name(row, col + 1), spec).edge(name(row, col + 1), name(row, col), spec);
      if (row + 1 < rows)
        map.edge(name(row, col), name(row + 1, col), spec).edge(name(row + 1, col), name(row, col), spec);
    }
  }
  return map;
}

TestGraph& TestGraph::node(std::string name, double lat, double lon, NodeSpec spec) {
  // Names must be unique because edges look nodes up by name; the linear scan makes adding many
  // nodes quadratic.
  if (std::any_of(nodes_.begin(), nodes_.end(), [&](const Node& n) { return n.name == name; })) {
    misuse("node " + name + " is defined twice");
  }
  nodes_.push_back({std::move(name), lat, lon, std::move(spec)});
  return *this;
}

TestGraph& TestGraph::set_node(std::string_view name, NodeSpec spec) {
  // index_of aborts on an unknown name, so the subscript stays in range.
  nodes_[index_of(name)].spec = std::move(spec);
  return *this;
}

TestGraph& TestGraph::edge(std::string_view from, std::string_view to, EdgeSpec spec) {
  edges_.push_back({index_of(from), index_of(to), std::move(spec)});
  return *this;
}

// Every consecutive pair of single-character names gets an edge each way, so "rst" adds r→s, s→r,
// s→t and t→s. A chain shorter than two characters adds nothing.
TestGraph& TestGraph::road(std::string_view chain, EdgeSpec spec) {
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    edge(chain.substr(i, 1), chain.substr(i + 1, 1), spec);
    edge(chain.substr(i + 1, 1), chain.substr(i, 1), spec);
  }
  return *this;
}

// Walks the chain like road, but only forwards: "mno" adds m→n and n→o.
TestGraph& TestGraph::oneway(std::string_view chain, EdgeSpec spec) {
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    edge(chain.substr(i, 1), chain.substr(i + 1, 1), spec);
  }
  return *this;
}

// Stored as node positions; build resolves them to the first written edges from→via and via→to.
TestGraph& TestGraph::forbid_pair(std::string_view from, std::string_view via, std::string_view to) {
  forbidden_pairs_.push_back({index_of(from), index_of(via), index_of(to)});
  return *this;
}

// Stored as node positions but written by OSM id, so the three nodes need no edges between them.
TestGraph& TestGraph::forbid_triple(std::string_view from, std::string_view via, std::string_view to) {
  forbidden_triples_.push_back({index_of(from), index_of(via), index_of(to)});
  return *this;
}

NodeIndex TestGraph::index_of(std::string_view name) const {
  const auto found =
      std::find_if(nodes_.begin(), nodes_.end(), [&](const Node& n) { return n.name == name; });
  if (found == nodes_.end()) {
    misuse("no node named " + std::string(name));
  }
  return static_cast<NodeIndex>(found - nodes_.begin());
}

BuiltTestGraph TestGraph::build(GraphWriterOptions options) const {
  GraphWriter writer(std::move(options));
  BuiltTestGraph built;
  std::vector<std::int64_t> osm_ids;
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    const Node& node = nodes_[n];
    WriterNode written;
    written.lat = static_cast<float>(node.lat);
    written.lon = static_cast<float>(node.lon);
    // The default OSM id is 1000 plus the node's position, so the third node gets 1002 unless its
    // spec sets one.
    written.osm_id = node.spec.osm_id.value_or(1000 + static_cast<std::int64_t>(n));
    written.junction_kind = node.spec.junction_kind;
    written.exit_ref_label = label(writer, LabelPool::junction_exit, node.spec.exit_ref);
    built.nodes.emplace(node.name, writer.add_node(written));
    osm_ids.push_back(written.osm_id);
  }
  // Edges are written in order of tail node, with insertion order kept among edges that share a
  // tail. Positions in built.edges follow this written order and serve as edge indices for
  // restrictions and for BuiltTestGraph::edge.
  std::vector<std::size_t> order(edges_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return edges_[a].from < edges_[b].from; });
  for (const std::size_t i : order) {
    const Edge& edge = edges_[i];
    const Node& from = nodes_[edge.from];
    const Node& to = nodes_[edge.to];
    // The default length is the great-circle distance between the float-rounded end coordinates,
    // the same precision that is stored for the nodes.
    const auto distance =
        static_cast<float>(common::haversine_m(static_cast<float>(from.lat), static_cast<float>(from.lon),
                                               static_cast<float>(to.lat), static_cast<float>(to.lon)));
    writer.add_edge(writer_edge(writer, edge.from, edge.to, edge.spec, distance));
    built.edges.emplace_back(edge.from, edge.to);
  }
  for (const auto& [from, via, to] : forbidden_pairs_) {
    const auto into = built.edges.begin();
    // With parallel edges, such as the two m–d roads of the town map, std::find takes the first
    // one written.
    const auto first = std::find(into, built.edges.end(), std::pair{from, via});
    const auto second = std::find(into, built.edges.end(), std::pair{via, to});
    if (first == built.edges.end() || second == built.edges.end()) {
      misuse("a forbidden turn needs both of its edges");
    }
    writer.add_restriction_pair(static_cast<EdgeIndex>(first - into), static_cast<EdgeIndex>(second - into));
  }
  for (const auto& [from, via, to] : forbidden_triples_) {
    // Passes the OSM ids assigned in the node loop above.
    writer.add_restriction_triple(osm_ids[from], osm_ids[via], osm_ids[to]);
  }
  auto image = writer.build_image();
  // A writer failure aborts with the error text instead of returning an empty image.
  if (!image.ok()) {
    misuse(to_string(image.error()));
  }
  built.image = std::move(image).value();
  return built;
}

NodeIndex BuiltTestGraph::node(std::string_view name) const {
  const auto found = nodes.find(name);
  if (found == nodes.end()) {
    misuse("no node named " + std::string(name));
  }
  return found->second;
}

EdgeIndex BuiltTestGraph::edge(std::string_view from, std::string_view to) const {
  // Matches on resolved node positions; with parallel edges the first one written is returned.
  const auto found = std::find(edges.begin(), edges.end(), std::pair{node(from), node(to)});
  if (found == edges.end()) {
    misuse("no edge " + std::string(from) + " → " + std::string(to));
  }
  return static_cast<EdgeIndex>(found - edges.begin());
}

std::filesystem::path BuiltTestGraph::write_to(const std::filesystem::path& directory,
                                               std::string_view file_name) const {
  const std::filesystem::path path = directory / file_name;
  // A write failure aborts too, so a returned path names a file that was written.
  if (auto status = image.write_file(path); !status) {
    misuse(to_string(status.error()));
  }
  return path;
}

}  // namespace tarnvel_routing::test_graph
