/*
 * Checks SpineOverlay's reader against OverlayWriter. Each test writes an OverlayContents,
 * sometimes with an OverlayDamage applied, opens the file or the bytes against expected graph
 * counts, and compares what comes back. Valid files must read back whole, and lookups out of range
 * must answer nothing. Each kind of damage must be refused with its own message. Cases that
 * combine two faults also fix the order of the reader's checks: magic before version before graph
 * counts, and truncation before a bad neighbour.
 */
#include "spine_overlay/overlay.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/little_endian.hpp"
#include "sample_overlay.hpp"
#include "spine_overlay/overlay_writer.hpp"
#include "tarnvel_routing/graph_writer.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace spine_overlay {
namespace {

using testing::kSampleGraph;
using testing::sample_contents;
using testing::single_cluster_contents;

class SpineOverlayTest : public ::testing::Test {
 protected:
  // Each test gets its own directory, named from the process id and the test name, so concurrent
  // test processes and tests do not write over each other's files; TearDown removes it.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    directory_ = std::filesystem::temp_directory_path() /
                 ("spine_overlay_test_" + std::to_string(::getpid()) + "_" + info->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // Every call writes to the same file name, so a second write in one test replaces the first.
  std::filesystem::path write(const OverlayContents& contents, const OverlayDamage& damage = {}) {
    const auto path = directory_ / "overlay.spin";
    const common::Status written = OverlayWriter(contents).write(path, damage);
    EXPECT_TRUE(written.ok()) << common::to_string(written.error());
    return path;
  }

  std::filesystem::path directory_;
};

// Checks everything the sample overlay holds against what was written.
void expect_sample(const SpineOverlay& overlay) {
  // The expected values are rebuilt from sample_contents, the same data that was written, so the
  // checks compare reader against writer rather than against fixed numbers.
  const OverlayContents expected = sample_contents();
  EXPECT_EQ(overlay.graph_counts(), kSampleGraph);
  ASSERT_EQ(overlay.cluster_count(), 8u);
  for (std::uint32_t c = 0; c < 8; ++c) {
    const OverlayCluster& cluster = expected.clusters[c];
    EXPECT_EQ(overlay.cluster_coordinate(c), (ClusterCoordinate{cluster.latitude, cluster.longitude})) << c;
    EXPECT_EQ(overlay.cluster_members(c), cluster.members) << c;
    const auto adjacency = overlay.adjacency(c);
    // adjacency returns a range, which is copied into a vector to compare with the written list.
    EXPECT_EQ(std::vector<AdjacencyPair>(adjacency.begin(), adjacency.end()), cluster.adjacency) << c;
  }
  ASSERT_EQ(overlay.candidate_count(), 14u);
  for (std::uint32_t k = 0; k < 14; ++k) {
    EXPECT_EQ(overlay.candidate(k), expected.candidates[k]) << k;
  }
  EXPECT_EQ(std::vector<Portal>(overlay.portals().begin(), overlay.portals().end()), expected.portals);

  // cluster_of_node answers from a node map built out of the member lists. Listed nodes map to
  // their cluster, while unlisted or out-of-range nodes give nullopt.
  EXPECT_FALSE(overlay.node_map_empty());
  EXPECT_EQ(overlay.cluster_of_node(0), 0u);
  EXPECT_EQ(overlay.cluster_of_node(32), 3u);
  EXPECT_EQ(overlay.cluster_of_node(71), 7u);
  EXPECT_EQ(overlay.cluster_of_node(99), 7u);  // listed in clusters 3 and 7: the last wins
  EXPECT_EQ(overlay.cluster_of_node(3), std::nullopt);
  EXPECT_EQ(overlay.cluster_of_node(std::numeric_limits<std::uint32_t>::max()), std::nullopt);
}

TEST_F(SpineOverlayTest, ReadsBackWhatTheWriterWrote) {
  // The same contents are read from a file and from bytes in memory, and both must give the same
  // overlay.
  auto opened = SpineOverlay::open(write(sample_contents()), kSampleGraph);
  ASSERT_TRUE(opened.ok()) << common::to_string(opened.error());
  expect_sample(*opened);

  auto in_memory = SpineOverlay::from_bytes(OverlayWriter(sample_contents()).bytes(), kSampleGraph);
  ASSERT_TRUE(in_memory.ok()) << common::to_string(in_memory.error());
  expect_sample(*in_memory);
}

// Cluster 8 is one past the last of eight, and candidate 14 is one past the last of fourteen. Each
// lookup is therefore checked at the first index out of range as well as at the largest.
TEST_F(SpineOverlayTest, IndicesBeyondTheTablesAnswerNothing) {
  auto overlay = SpineOverlay::open(write(sample_contents()), kSampleGraph);
  ASSERT_TRUE(overlay.ok()) << common::to_string(overlay.error());
  constexpr std::uint32_t kHuge = std::numeric_limits<std::uint32_t>::max();
  for (const std::uint32_t cluster : {8u, kHuge}) {
    EXPECT_EQ(overlay->cluster_coordinate(cluster), std::nullopt);
    EXPECT_TRUE(overlay->adjacency(cluster).empty());
    EXPECT_TRUE(overlay->cluster_members(cluster).empty());
  }
  // Cluster 7 lists candidate 40, which the table does not hold.
  EXPECT_EQ(overlay->adjacency(7).back(), (AdjacencyPair{.neighbour_cluster = 0, .candidate = 40}));
  // Opening does not reject a pair naming a candidate past the table; only the lookup of that
  // candidate answers nothing.
  for (const std::uint32_t candidate : {14u, 40u, kHuge}) {
    EXPECT_EQ(overlay->candidate(candidate), std::nullopt);
  }
}

TEST_F(SpineOverlayTest, AcceptsEmptyTablesAndTrailingBytes) {
  // No portals, no candidates: the adjacency begins at the first multiple
  // of 8 after the members, here 104 after members ending at 100.
  auto single =
      SpineOverlay::open(write(single_cluster_contents(), {damage::TrailingBytes{13}}), kSampleGraph);
  ASSERT_TRUE(single.ok()) << common::to_string(single.error());
  EXPECT_EQ(single->cluster_count(), 1u);
  EXPECT_EQ(single->candidate_count(), 0u);
  EXPECT_TRUE(single->portals().empty());
  EXPECT_TRUE(single->adjacency(0).empty());
  EXPECT_EQ(single->cluster_of_node(42), 0u);

  // Trailing bytes after the adjacency are ignored on the full sample too.
  auto sample = SpineOverlay::open(write(sample_contents(), {damage::TrailingBytes{1000}}), kSampleGraph);
  ASSERT_TRUE(sample.ok()) << common::to_string(sample.error());
  expect_sample(*sample);
}

// With every member list empty, the node map holds nothing, yet the clusters themselves remain.
TEST_F(SpineOverlayTest, ClustersWithoutMembersLeaveTheNodeMapEmpty) {
  OverlayContents contents = sample_contents();
  for (OverlayCluster& cluster : contents.clusters) {
    cluster.members.clear();
  }
  auto overlay = SpineOverlay::open(write(contents), kSampleGraph);
  ASSERT_TRUE(overlay.ok()) << common::to_string(overlay.error());
  EXPECT_TRUE(overlay->node_map_empty());
  EXPECT_EQ(overlay->cluster_of_node(0), std::nullopt);
  EXPECT_EQ(overlay->cluster_count(), 8u);
}

// -0.0 and infinity are neither negative nor NaN, so they pass the cost check that damaged_cases
// shows refusing -0.5, -1 and NaN.
TEST_F(SpineOverlayTest, CandidateCostsOfZeroOrInfinityAreAccepted) {
  OverlayContents contents = sample_contents();
  contents.candidates[2].ev_cost = -0.0F;
  contents.candidates[2].car_time_cost = 0.0F;
  contents.candidates[5].car_distance_cost = std::numeric_limits<float>::infinity();
  auto overlay = SpineOverlay::open(write(contents), kSampleGraph);
  ASSERT_TRUE(overlay.ok()) << common::to_string(overlay.error());
  EXPECT_EQ(overlay->candidate(5)->car_distance_cost, std::numeric_limits<float>::infinity());
}

// Points the member lists of clusters `first` … `last` at `offset` and sets
// their member counts to `count` in an intact file.
void share_member_list(std::vector<std::byte>& file, std::uint32_t first, std::uint32_t last,
                       std::uint64_t offset, std::uint32_t count) {
  // Each cluster record of kClusterRecordSize bytes follows the header; its member count is stored
  // little-endian at byte 8 and its member offset at byte 16.
  for (std::uint32_t cluster = first; cluster <= last; ++cluster) {
    std::byte* record = file.data() + kHeaderSize + std::size_t{cluster} * kClusterRecordSize;
    common::store_le(record + 8, count);
    common::store_le(record + 16, offset);
  }
}

// The reader sums the bytes that every cluster's member list claims and refuses the file when that
// sum exceeds the file size. This bounds the node map however the lists overlap, while overlapping
// lists within the sum are accepted.
TEST_F(SpineOverlayTest, MemberListsMayNotListMoreBytesThanTheFileHolds) {
  // Cluster 0 lists 100 nodes; clusters 1 … 20 list none of their own.
  OverlayContents contents = single_cluster_contents();
  contents.clusters[0].members.clear();
  for (std::uint32_t node = 0; node < 100; ++node) {
    contents.clusters[0].members.push_back(node);
  }
  for (std::uint32_t cluster = 1; cluster <= 20; ++cluster) {
    contents.clusters.push_back({.latitude = 46.5F, .longitude = 7.25F, .members = {}, .adjacency = {}});
  }
  const OverlayWriter writer(contents);
  const std::uint64_t list = writer.layout().member_lists[0];

  // Two clusters sharing one list of 100 nodes: 800 bytes listed, within
  // the file, and the later cluster wins every node.
  std::vector<std::byte> shared = writer.bytes();
  // Cluster 1 now points at cluster 0's list, so 2 × 100 × 4 = 800 bytes are listed. Cluster 1 is
  // read later, so it owns node 57.
  share_member_list(shared, 1, 1, list, 100);
  auto overlay = SpineOverlay::from_bytes(shared, kSampleGraph);
  ASSERT_TRUE(overlay.ok()) << common::to_string(overlay.error());
  EXPECT_EQ(overlay->cluster_of_node(57), 1u);

  // Twenty clusters listing the same 400 bytes: 8,400 bytes listed in a
  // file of fewer, each of them an entry of the node map.
  std::vector<std::byte> crafted = writer.bytes();
  // Clusters 0 through 20, twenty-one in all, each claim the same 400 bytes: 21 × 400 = 8400, more
  // than the file holds.
  share_member_list(crafted, 0, 20, list, 100);
  auto refused = SpineOverlay::from_bytes(crafted, kSampleGraph);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(common::to_string(refused.error()),
            "spine overlay: cluster member lists overlap (8400 member bytes listed in a file of " +
                std::to_string(crafted.size()) + " bytes)");
}

TEST_F(SpineOverlayTest, ChecksTheCountsOfTheLoadedGraph) {
  // A three-node, two-edge graph is written and mapped, so open can be given a loaded graph rather
  // than bare counts.
  tarnvel_routing::GraphWriter graph_writer;
  for (int i = 0; i < 3; ++i) {
    graph_writer.add_node({.lat = 47.0F,
                           .lon = 9.0F + 0.001F * static_cast<float>(i),
                           .osm_id = 10 + i,
                           .junction_kind = 0,
                           .exit_ref_label = 0});
  }
  graph_writer.add_edge({.from = 0, .to = 1, .length_m = 76.0F});
  graph_writer.add_edge({.from = 1, .to = 2, .length_m = 76.0F});
  const auto graph_path = directory_ / "graph.bin";
  const auto written = graph_writer.write_file(graph_path);
  ASSERT_TRUE(written.ok()) << common::to_string(written.error());
  auto graph = tarnvel_routing::MappedGraph::open(graph_path);
  ASSERT_TRUE(graph.ok()) << common::to_string(graph.error());

  OverlayContents contents = single_cluster_contents();
  contents.graph = {.node_count = 3, .edge_count = 2};
  contents.clusters[0].members = {2};
  auto matching = SpineOverlay::open(write(contents), *graph);
  ASSERT_TRUE(matching.ok()) << common::to_string(matching.error());
  EXPECT_EQ(matching->cluster_of_node(2), 0u);

  // single_cluster_contents keeps its own counts of 100 nodes and 250 edges, which differ from the
  // loaded graph's 3 and 2.
  auto other = SpineOverlay::open(write(single_cluster_contents()), *graph);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(common::to_string(other.error()),
            "spine overlay does not match loaded graph (overlay nodes 100 edges 250, graph 3 2)");
}

// System failures are reported as the errno text and number alone.
TEST_F(SpineOverlayTest, FailsToOpenWithTheSystemError) {
  const auto missing = directory_ / "absent.spin";
  auto absent = SpineOverlay::open(missing, kSampleGraph);
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(common::to_string(absent.error()), "No such file or directory (errno 2)");

  // Opening a directory succeeds; mapping it does not, and that error
  // carries no context of its own.
  auto directory = SpineOverlay::open(directory_, kSampleGraph);
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(common::to_string(directory.error()), "Is a directory (errno 21)");
}

// One damaged-file case: the contents to write, the damage to apply, the graph counts to open
// against, and the exact message expected.
struct DamagedCase {
  std::string name;
  OverlayContents contents;
  OverlayDamage damage;
  GraphCounts graph;
  std::string expected;
};

std::vector<DamagedCase> damaged_cases() {
  using damage::AdjacencyClusterCount;
  using damage::CandidateCount;
  using damage::ClusterCount;
  using damage::Magic;
  using damage::MemberOffset;
  using damage::PortalCount;
  using damage::TruncateAt;
  using damage::Version;

  const OverlayContents sample = sample_contents();
  const OverlayLayout layout = OverlayWriter(sample).layout();
  const OverlayContents single = single_cluster_contents();
  constexpr std::uint32_t kHuge = std::numeric_limits<std::uint32_t>::max();
  // Shared prefix of the two adjacency-count messages, each completed with the file's count
  // against the cluster count.
  const std::string adjacency_count = "spine overlay: macro adj cluster count mismatch ";

  // A file with no clusters fails as an invalid members section, whether it is cut at 64 bytes or
  // left complete.
  OverlayContents no_clusters;
  no_clusters.graph = kSampleGraph;

  // Adds a pair naming cluster 8 of 8, one past the last cluster.
  OverlayContents bad_neighbour = sample;
  bad_neighbour.clusters[5].adjacency.push_back({.neighbour_cluster = 8, .candidate = 0});

  // Copies the sample and sets one cost field of one candidate through a pointer to member, so one
  // helper covers all three cost kinds.
  const auto with_cost = [&sample](std::uint32_t index, float Candidate::*cost, float value) {
    OverlayContents contents = sample;
    contents.candidates[index].*cost = value;
    return contents;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string costs = "spine overlay: candidate ";

  // Truncating at adjacency − 5 leaves the candidates incomplete. At adjacency − 4 the candidates
  // pass, and only the adjacency is reported missing. Files of 63 bytes or fewer are refused as
  // too small before the magic is read.
  return {
      {"empty file", sample, {TruncateAt{0}}, kSampleGraph, "spine overlay file too small"},
      {"63 bytes", sample, {TruncateAt{63}}, kSampleGraph, "spine overlay file too small"},
      {"magic SPIX",
       sample,
       {Magic{{'S', 'P', 'I', 'X'}}},
       kSampleGraph,
       "spine overlay: bad magic (expected SPIN)"},
      {"magic spin",
       sample,
       {Magic{{'s', 'p', 'i', 'n'}}},
       kSampleGraph,
       "spine overlay: bad magic (expected SPIN)"},
      {"version 2", sample, {Version{2}}, kSampleGraph, "spine overlay: unsupported format version 2"},
      {"version 4", sample, {Version{4}}, kSampleGraph, "spine overlay: unsupported format version 4"},
      {"bad magic before version",
       sample,
       {Version{2}, Magic{{'S', 'P', 'I', 'X'}}},
       kSampleGraph,
       "spine overlay: bad magic (expected SPIN)"},
      {"node count differs",
       sample,
       {},
       {.node_count = 101, .edge_count = 250},
       "spine overlay does not match loaded graph (overlay nodes 100 edges 250, graph 101 250)"},
      {"edge count differs",
       sample,
       {},
       {.node_count = 100, .edge_count = 249},
       "spine overlay does not match loaded graph (overlay nodes 100 edges 250, graph 100 249)"},
      {"version before graph counts",
       sample,
       {Version{4}},
       {.node_count = 1, .edge_count = 2},
       "spine overlay: unsupported format version 4"},
      {"header with no clusters",
       no_clusters,
       {TruncateAt{64}},
       kSampleGraph,
       "spine overlay: invalid members section"},
      {"no clusters", no_clusters, {}, kSampleGraph, "spine overlay: invalid members section"},
      {"cluster table cut short",
       sample,
       {TruncateAt{layout.cluster_table + 31}},
       kSampleGraph,
       "spine overlay: truncated cluster table"},
      {"cluster count beyond the file",
       sample,
       {ClusterCount{kHuge}},
       kSampleGraph,
       "spine overlay: truncated cluster table"},
      {"member offset past the end",
       sample,
       {MemberOffset{2, layout.end}},
       kSampleGraph,
       "spine overlay: cluster members out of range"},
      {"member offset near 2^64",
       sample,
       {MemberOffset{0, std::numeric_limits<std::uint64_t>::max() - 3}},
       kSampleGraph,
       "spine overlay: cluster members out of range"},
      {"members cut short",
       sample,
       {TruncateAt{layout.portals - 1}},
       kSampleGraph,
       "spine overlay: cluster members out of range"},
      {"members inside the cluster table",
       single,
       {MemberOffset{0, 64}},
       kSampleGraph,
       "spine overlay: invalid members section"},
      {"portals cut short",
       sample,
       {TruncateAt{layout.portals + 24 + 23}},
       kSampleGraph,
       "spine overlay: truncated portals"},
      {"portal count beyond the file",
       sample,
       {PortalCount{kHuge}},
       kSampleGraph,
       "spine overlay: truncated portals"},
      {"candidates cut short",
       sample,
       {TruncateAt{layout.adjacency - 5}},
       kSampleGraph,
       "spine overlay: truncated candidate records"},
      {"candidate count beyond the file",
       sample,
       {CandidateCount{kHuge}},
       kSampleGraph,
       "spine overlay: truncated candidate records"},
      {"file ends with the candidates",
       sample,
       {TruncateAt{layout.adjacency - 4}},
       kSampleGraph,
       "spine overlay: missing macro adjacency"},
      {"adjacency count cut short",
       sample,
       {TruncateAt{layout.adjacency + 3}},
       kSampleGraph,
       "spine overlay: missing macro adjacency"},
      {"adjacency lists one cluster too many",
       sample,
       {AdjacencyClusterCount{9}},
       kSampleGraph,
       adjacency_count + "9 vs 8"},
      {"adjacency count zero", sample, {AdjacencyClusterCount{0}}, kSampleGraph, adjacency_count + "0 vs 8"},
      {"pair count cut short",
       sample,
       {TruncateAt{layout.adjacency_lists[3] + 2}},
       kSampleGraph,
       "spine overlay: truncated macro adjacency"},
      {"pair count missing",
       sample,
       {TruncateAt{layout.adjacency_lists[7]}},
       kSampleGraph,
       "spine overlay: truncated macro adjacency"},
      {"pairs cut short",
       sample,
       {TruncateAt{layout.adjacency_lists[3] + 4 + 15}},
       kSampleGraph,
       "spine overlay: truncated macro adjacency pairs"},
      {"last pair cut short",
       sample,
       {TruncateAt{layout.end - 1}},
       kSampleGraph,
       "spine overlay: truncated macro adjacency pairs"},
      {"neighbour beyond the clusters",
       bad_neighbour,
       {},
       kSampleGraph,
       "spine overlay: macro adjacency of cluster 5 names cluster 8 of 8"},
      {"negative EV cost",
       with_cost(3, &Candidate::ev_cost, -0.5F),
       {},
       kSampleGraph,
       costs + "3 has a negative or NaN EV cost (-0.5)"},
      {"NaN travel-time cost",
       with_cost(0, &Candidate::car_time_cost, nan),
       {},
       kSampleGraph,
       costs + "0 has a negative or NaN travel-time cost (nan)"},
      {"negative shortest-distance cost",
       with_cost(13, &Candidate::car_distance_cost, -1.0F),
       {},
       kSampleGraph,
       costs + "13 has a negative or NaN shortest-distance cost (-1)"},
      {"NaN EV cost of the last candidate",
       with_cost(13, &Candidate::ev_cost, nan),
       {},
       kSampleGraph,
       costs + "13 has a negative or NaN EV cost (nan)"},
      {"truncation reported before a bad neighbour",
       bad_neighbour,
       {TruncateAt{layout.end}},
       kSampleGraph,
       "spine overlay: truncated macro adjacency pairs"},
  };
}

// SCOPED_TRACE adds the case name to any failure. ASSERT_FALSE ends the test at the first case
// that opens, so later cases are not run.
TEST_F(SpineOverlayTest, RejectsDamagedFilesWithTheirOwnMessage) {
  for (const DamagedCase& damaged : damaged_cases()) {
    SCOPED_TRACE(damaged.name);
    auto overlay = SpineOverlay::open(write(damaged.contents, damaged.damage), damaged.graph);
    ASSERT_FALSE(overlay.ok());
    EXPECT_EQ(common::to_string(overlay.error()), damaged.expected);
  }
}

}  // namespace
}  // namespace spine_overlay
