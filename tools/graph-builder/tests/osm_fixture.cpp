/*
 * Test helpers that turn an in-memory OSM extract into XML text, write it into a fresh temporary
 * directory, run the graph build on it and open the result through the reader. OsmExtract::xml
 * writes all nodes, then all ways, then all relations, escaping tag keys, values and roles for
 * double-quoted attributes. try_build writes that text as extract.osm and builds dir/graph;
 * build_from then opens the graph and pairs it with the build summary. BuiltGraph finds nodes by
 * OSM id with a linear scan, and finds edges by searching the first node's out edges.
 */
#include "osm_fixture.hpp"

#include <unistd.h>

#include <fstream>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace graph_builder::testing {
namespace {

// Escapes the four characters that could end or break a double-quoted XML attribute value, so a&<b
// becomes a&amp;&lt;b; apostrophes pass through because every attribute written here is
// double-quoted.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void append_tags(std::string& xml, const Tags& tags) {
  for (const auto& [key, value] : tags) {
    xml += fmt::format("    <tag k=\"{}\" v=\"{}\"/>\n", escaped(key), escaped(value));
  }
}

// Any letter other than 'n' or 'w' is written as a relation member.
const char* member_type(char type) { return type == 'n' ? "node" : type == 'w' ? "way" : "relation"; }

}  // namespace

std::string OsmExtract::xml() const {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n";
  for (const OsmNode& node : nodes) {
    // Coordinates are written with seven decimals, so positions round to 1e-7 degrees.
    xml += fmt::format("  <node id=\"{}\" version=\"1\" lat=\"{:.7f}\" lon=\"{:.7f}\">\n", node.id, node.lat,
                       node.lon);
    append_tags(xml, node.tags);
    xml += "  </node>\n";
  }
  for (const OsmWay& way : ways) {
    xml += fmt::format("  <way id=\"{}\" version=\"1\">\n", way.id);
    for (const std::int64_t ref : way.nodes) {
      xml += fmt::format("    <nd ref=\"{}\"/>\n", ref);
    }
    append_tags(xml, way.tags);
    xml += "  </way>\n";
  }
  for (const OsmRelation& relation : relations) {
    xml += fmt::format("  <relation id=\"{}\" version=\"1\">\n", relation.id);
    for (const OsmMember& member : relation.members) {
      xml += fmt::format("    <member type=\"{}\" ref=\"{}\" role=\"{}\"/>\n", member_type(member.type),
                         member.ref, escaped(member.role));
    }
    append_tags(xml, relation.tags);
    xml += "  </relation>\n";
  }
  return xml + "</osm>\n";
}

TempDir::TempDir() {
  std::random_device random;
  // The process id and a random 32-bit suffix make name clashes unlikely, both between test
  // processes and between TempDir objects in one process.
  path_ = std::filesystem::temp_directory_path() /
          fmt::format("graph-builder-test-{}-{:08x}", ::getpid(),
                      std::uniform_int_distribution<std::uint32_t>()(random));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code overload of remove_all keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& text) const {
  const auto file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out << text;
  return file;
}

std::optional<tarnvel_routing::NodeIndex> BuiltGraph::node(std::int64_t osm_id) const {
  for (tarnvel_routing::NodeIndex n = 0; n < graph.node_count(); ++n) {
    if (graph.node_osm_id(n) == osm_id) {
      return n;
    }
  }
  return std::nullopt;
}

std::optional<tarnvel_routing::EdgeIndex> BuiltGraph::edge(std::int64_t from_osm, std::int64_t to_osm) const {
  const auto from = node(from_osm);
  const auto to = node(to_osm);
  if (!from || !to) {
    return std::nullopt;
  }
  // Returns the first out edge that ends at the target node; any further parallel edges are not
  // reported.
  for (const tarnvel_routing::EdgeIndex e : graph.out_edges(*from)) {
    if (graph.edge(e).target == *to) {
      return e;
    }
  }
  return std::nullopt;
}

common::Result<BuildSummary> try_build(const TempDir& dir, const OsmExtract& extract, BuildOptions options) {
  // Options arrive by value, so overwriting input and output here leaves the caller's options
  // untouched.
  options.input = dir.write("extract.osm", extract.xml());
  options.output = dir.path() / "graph";
  auto progress = common::Progress::silent();
  return build_graph(options, progress);
}

std::optional<BuiltGraph> build_from(const TempDir& dir, const OsmExtract& extract, BuildOptions options) {
  auto summary = try_build(dir, extract, options);
  if (!summary) {
    // ADD_FAILURE marks the test as failed but lets it continue; the empty result lets the caller
    // stop with ASSERT_TRUE.
    ADD_FAILURE() << "build failed: " << common::to_string(summary.error());
    return std::nullopt;
  }
  auto graph = tarnvel_routing::MappedGraph::open(dir.path() / "graph");
  if (!graph) {
    ADD_FAILURE() << "open failed: " << common::to_string(graph.error());
    return std::nullopt;
  }
  return BuiltGraph{std::move(summary).value(), std::move(graph).value()};
}

}  // namespace graph_builder::testing
