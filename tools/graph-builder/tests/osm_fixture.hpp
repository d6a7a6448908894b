#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graph_builder/graph_build.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace graph_builder::testing {

using Tags = std::vector<std::pair<std::string, std::string>>;

struct OsmNode {
  std::int64_t id = 0;
  double lat = 0.0;
  double lon = 0.0;
  Tags tags;
};

struct OsmWay {
  std::int64_t id = 0;
  std::vector<std::int64_t> nodes;
  Tags tags;
};

struct OsmMember {
  char type = 'w';  // 'n', 'w' or 'r'
  std::int64_t ref = 0;
  std::string role;
};

struct OsmRelation {
  std::int64_t id = 0;
  std::vector<OsmMember> members;
  Tags tags;
};

// A tiny extract, written as OSM XML.
struct OsmExtract {
  std::vector<OsmNode> nodes;
  std::vector<OsmWay> ways;
  std::vector<OsmRelation> relations;

  std::string xml() const;
};

// A directory of its own under the system's temporary directory, removed
// with everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// A graph built from an extract and opened through the reader.
struct BuiltGraph {
  BuildSummary summary;
  tarnvel_routing::MappedGraph graph;

  // Node index of an OSM node id.
  std::optional<tarnvel_routing::NodeIndex> node(std::int64_t osm_id) const;
  // The edge from one OSM node to another.
  std::optional<tarnvel_routing::EdgeIndex> edge(std::int64_t from_osm, std::int64_t to_osm) const;
};

// Writes `extract` as extract.osm into `dir` and builds dir/graph from it
// with `options` (input and output filled in). On an error the test fails
// and the result is empty.
std::optional<BuiltGraph> build_from(const TempDir& dir, const OsmExtract& extract,
                                     BuildOptions options = {});

// The same, returning the build's error instead.
common::Result<BuildSummary> try_build(const TempDir& dir, const OsmExtract& extract,
                                       BuildOptions options = {});

}  // namespace graph_builder::testing
