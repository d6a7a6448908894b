#pragma once

#include "orvex_testing/test_graph.hpp"

namespace orvex_router::test_maps {

// Residential streets around a motorway m → n → o with a link n → o; node x
// lies east of the others, the trunk o–p leads south, the primary s–n climbs
// from 400 to 410 m, and the dead end d is joined to m by two roads of
// different classes (service, and one without a class).
//
//   r---s---t---x
//   |   |   |
//   m---n---o
//   |       |
//   d       p
inline tarnvel_routing::test_graph::TestGraph town_map() {
  using tarnvel_routing::test_graph::TestGraph;
  TestGraph map = TestGraph::from_ascii(R"(
r---s---t---x
|   |   |
m---n---o
|       |
d       p
)",
                                        {.metres_per_column = 25.0, .metres_per_line = 50.0});
  map.oneway("mno", {.highway = "motorway"})
      .oneway("no", {.highway = "motorway_link", .length_m = 90.0F})
      .road("rst", {.highway = "residential"})
      .road("tx", {.highway = "residential"})
      .road("rm", {.highway = "residential"})
      .road("sn", {.highway = "primary", .elevations_m = std::pair{400.0F, 410.0F}})
      .road("to")
      .road("md", {.highway = "service"})
      .road("md", {.length_m = 1.0F})
      .road("op", {.highway = "trunk"});
  return map;
}

}  // namespace orvex_router::test_maps
