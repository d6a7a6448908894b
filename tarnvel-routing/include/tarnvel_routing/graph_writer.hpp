#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/little_endian.hpp"
#include "common/result.hpp"
#include "tarnvel_routing/byte_view.hpp"
#include "tarnvel_routing/graph_format.hpp"
#include "tarnvel_routing/graph_types.hpp"
#include "tarnvel_routing/spatial_grid.hpp"
#include "tarnvel_routing/turn_restrictions.hpp"

namespace tarnvel_routing {

// The four label pools of the graph file.
enum class LabelPool : std::uint8_t { road_ref, street_name, destination, junction_exit };

// Road-class code meaning "no class".
inline constexpr std::uint8_t kNoRoadClass = 0xFF;

// One node as the writer takes it.
struct WriterNode {
  float lat = 0.0f;
  float lon = 0.0f;
  std::int64_t osm_id = 0;
  std::uint8_t junction_kind = 0;    // versions 6 and 7
  std::uint32_t exit_ref_label = 0;  // version 7; from add_label(LabelPool::junction_exit, ...)
};

// One directed edge as the writer takes it. Lengths that do not fit the
// record's decimetre field (above 6553.5 m) go to the long-length table.
struct WriterEdge {
  NodeIndex from = 0;
  NodeIndex to = 0;
  float length_m = 0.0f;
  std::uint8_t road_class = kNoRoadClass;  // 0 … 13, see road_class_code
  std::uint8_t max_speed_kmh = 0;
  std::uint8_t country = 0;  // 1 … 46, see country_number; 0 = none
  std::uint8_t access = 0;   // 0 … 7
  bool toll = false;
  bool flag_bit1 = false;
  bool flag_bit2 = false;
  bool has_elevation = false;
  float elevation_from_m = 0.0f;  // stored in decimetres, 0 … 6553.5 m
  float elevation_to_m = 0.0f;
  std::uint32_t ref_label = 0;   // versions 6 and 7
  std::uint32_t name_label = 0;  // version 7 from here on
  std::uint32_t destination_label = 0;
  std::uint32_t destination_ref_label = 0;
  std::uint8_t lanes = 0;
};

// Which optional sections to write (each only in versions that have it).
// Leaving one out writes what an older or damaged writer would: no
// restriction payload gives a payload offset of 0; no reverse adjacency
// gives an offset of 0 and hides every section after it.
struct GraphSections {
  bool restriction_payload = true;
  bool reverse_adjacency = true;
  bool main_component = true;
  bool ref_pool = true;
  bool name_pool = true;
  bool destination_pool = true;
  bool exit_pool = true;
};

struct GraphWriterOptions {
  std::uint32_t version = graph_format::kCurrentVersion;
  // Cell size of the grid derived from the nodes (south-west corner at the
  // smallest node latitude and longitude, as many rows and columns as needed).
  float cell_size_deg = 0.01f;
  // A grid of the caller's own instead; every node must lie inside it.
  std::optional<GridGeometry> grid{};
  GraphSections sections{};
};

// Where a written file's sections start (0 for a section not written).
struct WrittenLayout {
  graph_format::GraphHeader header{};
  graph_format::BaseLayout base{};
  std::uint64_t restriction_payload = 0;
  std::uint64_t reverse_adjacency = 0;
  std::uint64_t main_component = 0;
  std::uint64_t ref_pool = 0;
  std::uint64_t name_pool = 0;
  std::uint64_t destination_pool = 0;
  std::uint64_t exit_pool = 0;
  std::uint64_t file_size = 0;
};

// A whole graph file in memory with its layout, for changing bytes before
// it is written out (tests of damaged files).
struct GraphImage {
  std::vector<std::byte> bytes;
  WrittenLayout layout;

  // Overwrites sizeof(T) bytes at `offset` little-endian.
  template <common::LittleEndianLoadable T>
  void patch(std::uint64_t offset, T value) {
    common::store_le(bytes.data() + offset, value);
  }
  void patch_text(std::uint64_t offset, std::string_view text);
  common::Status write_file(const std::filesystem::path& path) const;
};

// Writes road graph files of any version. Add nodes, then edges grouped by
// tail in ascending tail order (an edge's index is its position among the
// edges added), labels and restrictions; then write. The writer computes
// the grid and cell lists, the long-length table, the reverse adjacency and
// the main component exactly as the reader would at open. Mistakes in what
// was added (edges out of order, a node outside the grid, ...) are reported
// by the write.
class GraphWriter {
 public:
  explicit GraphWriter(GraphWriterOptions options = {});

  void reserve(std::size_t nodes, std::size_t edges);
  NodeIndex add_node(const WriterNode& node);
  EdgeIndex add_edge(const WriterEdge& edge);
  // The label index of `text` in `pool` (1, 2, …; equal texts share one).
  std::uint32_t add_label(LabelPool pool, std::string_view text);
  void add_restriction_pair(EdgeIndex from_edge, EdgeIndex to_edge);
  void add_restriction_triple(std::int64_t from, std::int64_t via, std::int64_t to);

  std::uint32_t node_count() const noexcept { return static_cast<std::uint32_t>(nodes_.size()); }
  std::uint32_t edge_count() const noexcept { return static_cast<std::uint32_t>(edges_.size()); }
  const GraphWriterOptions& options() const noexcept { return options_; }
  // Options for the next write, such as another version of the same graph.
  void set_options(GraphWriterOptions options) { options_ = std::move(options); }

  // The file in memory.
  common::Result<GraphImage> build_image() const;
  // The file on disk, written section by section without holding it whole.
  common::Result<WrittenLayout> write_file(const std::filesystem::path& path) const;

 private:
  struct Pool {
    std::vector<std::string> labels;
    std::unordered_map<std::string, std::uint32_t> index_of;
  };

  GraphWriterOptions options_;
  std::vector<WriterNode> nodes_;
  std::vector<WriterEdge> edges_;
  Pool pools_[4];
  std::vector<RestrictionPair> pairs_;
  std::vector<RestrictionTriple> triples_;
  std::optional<std::string> first_mistake_;

  friend class GraphSerializer;
};

}  // namespace tarnvel_routing
