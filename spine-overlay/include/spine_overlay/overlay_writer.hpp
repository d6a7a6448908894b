#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "spine_overlay/overlay_format.hpp"

namespace spine_overlay {

// One cluster as the writer takes it: its representative point, its member
// road-graph nodes and its macro adjacency list, in the order to write them.
struct OverlayCluster {
  float latitude = 0.0F;
  float longitude = 0.0F;
  std::vector<std::uint32_t> members;
  std::vector<AdjacencyPair> adjacency;
};

// Everything an overlay file holds.
struct OverlayContents {
  GraphCounts graph;
  std::vector<OverlayCluster> clusters;
  std::vector<Portal> portals;
  std::vector<Candidate> candidates;
};

// Where the sections of the intact file begin, as absolute byte offsets.
struct OverlayLayout {
  std::uint64_t cluster_table = 0;
  std::uint64_t members = 0;                // the first member list
  std::vector<std::uint64_t> member_lists;  // one per cluster
  std::uint64_t portals = 0;                // the end of the members section
  std::uint64_t candidates = 0;
  std::uint64_t adjacency = 0;                 // the adjacency's cluster count
  std::vector<std::uint64_t> adjacency_lists;  // each list's pair count, one per cluster
  std::uint64_t end = 0;                       // the file size
};

// Deliberate damage to a written file, for exercising readers. Each item
// replaces one thing the writer would write; the rest of the file stays as
// laid out for the intact contents.
namespace damage {

struct Magic {
  std::array<char, 4> bytes{};
};
struct Version {
  std::uint32_t version = 0;
};
// The counts in the header; the tables themselves are written in full.
struct ClusterCount {
  std::uint32_t count = 0;
};
struct PortalCount {
  std::uint32_t count = 0;
};
struct CandidateCount {
  std::uint32_t count = 0;
};
// The member list offset in one cluster record.
struct MemberOffset {
  std::uint32_t cluster = 0;
  std::uint64_t offset = 0;
};
// The cluster count at the start of the adjacency.
struct AdjacencyClusterCount {
  std::uint32_t count = 0;
};
// Bytes appended after the adjacency.
struct TrailingBytes {
  std::size_t count = 0;
};
// Cut the file to this many bytes, after any trailing bytes are added.
struct TruncateAt {
  std::uint64_t size = 0;
};

using Item = std::variant<Magic, Version, ClusterCount, PortalCount, CandidateCount, MemberOffset,
                          AdjacencyClusterCount, TrailingBytes, TruncateAt>;

}  // namespace damage

using OverlayDamage = std::vector<damage::Item>;

// Writes spine overlay files (format version 3). The sections follow each
// other without gaps: header, cluster table, the member lists in cluster
// order, portals, candidates, padding to a multiple of 8, adjacency.
class OverlayWriter {
 public:
  explicit OverlayWriter(OverlayContents contents) : contents_(std::move(contents)) {}

  const OverlayContents& contents() const noexcept { return contents_; }
  OverlayLayout layout() const;

  // The whole file, optionally damaged.
  std::vector<std::byte> bytes(const OverlayDamage& damage = {}) const;
  // Writes bytes(damage) to `path`, replacing any file there. Fails with
  // "write spine overlay <path>" over the system error.
  common::Status write(const std::filesystem::path& path, const OverlayDamage& damage = {}) const;

 private:
  OverlayContents contents_;
};

}  // namespace spine_overlay
