#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarnvel_routing/mapped_graph.hpp"

namespace tarnvel_routing {

// What reading a whole graph through its accessors met.
struct GraphWalk {
  std::uint64_t out_edges = 0;       // edges listed by out_edges over all nodes
  std::uint64_t in_edges = 0;        // entries listed by in_edges over all nodes
  std::uint64_t labels = 0;          // labels that resolved to text
  std::uint64_t cell_entries = 0;    // node entries visited over all cells
  std::uint64_t main_component = 0;  // members
  std::uint64_t lookups_found = 0;   // spatial lookups that found something
  // Broken promises of the accessors (an index out of range handed out, a
  // result beyond its radius, text that is not UTF-8, ...).
  std::vector<std::string> violations;
};

// Calls every accessor on every node, edge, label and cell of `graph` and
// runs spatial lookups around some of its nodes and its grid, checking what
// holds for any file, however malformed. For tests and fuzzing; reads the
// whole graph, so meant for small ones.
GraphWalk walk_graph(const MappedGraph& graph);

}  // namespace tarnvel_routing
