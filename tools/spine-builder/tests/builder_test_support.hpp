#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "orvex_testing/child_process.hpp"
#include "orvex_testing/test_graph.hpp"
#include "spine_overlay/builder/main_roads.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace spine_overlay::builder::testing {

inline tarnvel_routing::MappedGraph open_graph(const tarnvel_routing::test_graph::BuiltTestGraph& built) {
  auto graph = tarnvel_routing::MappedGraph::from_bytes(built.image.bytes, "builder test");
  EXPECT_TRUE(graph.ok()) << common::to_string(graph.error());
  return std::move(graph).value();
}

// Motorway, trunk and primary roads with their links.
inline MainRoads default_main_roads() {
  const std::vector<std::string> classes = {"motorway", "trunk", "primary"};
  return MainRoads::from_class_names(classes).value();
}

// The corridor most builder tests use, 175 m per map column, 100 m per
// line, cut into 1 km cells:
//
//   a-b-c-d-e-f-g-h-i-j-k-l      primary, both ways; f-g pays a CH toll;
//             |   |              i-j is closed to cars (access 5)
//             t---u              residential: the toll-free way round
//
// Clusters by cell: 0 {a, b, c}, 1 {d, e, f}, 2 {g, h, i}, 3 {j, k, l},
// with representatives b, e, h and k.
inline tarnvel_routing::test_graph::BuiltTestGraph toll_corridor() {
  using tarnvel_routing::test_graph::TestGraph;
  return TestGraph::from_ascii(R"(
a-b-c-d-e-f-g-h-i-j-k-l
          | |
          t-u
)",
                               {.metres_per_column = 175.0, .metres_per_line = 100.0})
      .road("abcdef", {.highway = "primary", .country = "CH"})
      .road("fg", {.highway = "primary", .country = "CH", .toll = true})
      .road("ghi", {.highway = "primary", .country = "CH"})
      .road("ij", {.highway = "primary", .country = "CH", .access = 5})
      .road("jkl", {.highway = "primary", .country = "CH"})
      .road("ftug", {.highway = "residential", .country = "CH"})
      .build();
}

inline constexpr double kCorridorCellM = 1000.0;

// A motorway as two one-way carriageways, 350 m between nodes, joined at
// both ends; 1 km cells hold nodes of both carriageways (a-c with k-m, d-f
// with n-p, g-i with q-s, j with t).
//
//   a>b>c>d>e>f>g>h>i>j     eastbound
//   |                 |
//   k<l<m<n<o<p<q<r<s<t     westbound
inline tarnvel_routing::test_graph::BuiltTestGraph dual_carriageway() {
  using tarnvel_routing::test_graph::TestGraph;
  return TestGraph::from_ascii(R"(
a-b-c-d-e-f-g-h-i-j
|                 |
k-l-m-n-o-p-q-r-s-t
)",
                               {.metres_per_column = 175.0, .metres_per_line = 100.0})
      .oneway("abcdefghij", {.highway = "motorway"})
      .oneway("tsrqponmlk", {.highway = "motorway"})
      .oneway("jt", {.highway = "motorway_link"})
      .oneway("ka", {.highway = "motorway_link"})
      .build();
}

// Runs an executable (argv[0]) to its end.
inline orvex_testing::ProcessResult run_executable(std::vector<std::string> argv) {
  orvex_testing::ProcessOptions options;
  options.argv = std::move(argv);
  return orvex_testing::run_process(options, std::chrono::minutes(5));
}

// A directory of its own under the system's temporary directory, removed
// with everything in it when the object goes away.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("spine-build-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace spine_overlay::builder::testing
