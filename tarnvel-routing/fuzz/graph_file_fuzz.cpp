// Opens arbitrary bytes as a road graph and, when they open, reads every
// node, edge, label, incoming edge and cell through the accessors and runs
// spatial lookups. Beyond what the sanitizers catch, it aborts when an
// accessor breaks a promise that holds for any file (see walk_graph).
//
//   cmake --preset clang-fuzz && cmake --build build/fuzz --target graph_file_fuzz graph_fuzz_seeds
//   build/fuzz/bin/graph_fuzz_seeds seeds
//   build/fuzz/bin/graph_file_fuzz -max_total_time=600 -max_len=16384 corpus seeds

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/logging.hpp"
#include "orvex_testing/graph_walk.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  common::logging::install(*common::logging::LevelFilter::parse("off"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::byte>(data[i]);
  }
  auto graph = tarnvel_routing::MappedGraph::from_bytes(std::move(bytes), "fuzz input");
  if (!graph.ok()) {
    return 0;
  }
  const tarnvel_routing::GraphWalk walk = tarnvel_routing::walk_graph(graph.value());
  if (!walk.violations.empty()) {
    std::fprintf(stderr, "graph walk: %s\n", walk.violations.front().c_str());
    std::abort();
  }
  return 0;
}
