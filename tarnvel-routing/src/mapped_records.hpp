#pragma once

#include <cstdint>
#include <vector>

#include "tarnvel_routing/adjacency_runs.hpp"
#include "tarnvel_routing/byte_view.hpp"
#include "tarnvel_routing/graph_format.hpp"
#include "tarnvel_routing/graph_types.hpp"

namespace tarnvel_routing {

// The out-edge runs of the file's node records for a whole-graph pass
// (see monotone_run_starts). The caller has checked that the records lie
// in the file.
inline std::vector<std::uint32_t> mapped_run_starts(const ByteView& file, std::uint32_t node_count,
                                                    std::uint32_t edge_count,
                                                    std::uint32_t node_record_size) {
  return monotone_run_starts(node_count, edge_count, [&](NodeIndex n) {
    return file.read_unchecked<std::uint32_t>(
        graph_format::kHeaderSize + std::uint64_t{n} * node_record_size + graph_format::node::kFirstEdge);
  });
}

// Reads the target of edge e < E from the file's edge records.
struct MappedTargets {
  const ByteView& file;
  std::uint64_t edges_start;
  std::uint32_t edge_record_size;

  NodeIndex operator()(EdgeIndex e) const noexcept {
    return file.read_unchecked<std::uint32_t>(edges_start + std::uint64_t{e} * edge_record_size +
                                              graph_format::edge::kTarget);
  }
};

}  // namespace tarnvel_routing
