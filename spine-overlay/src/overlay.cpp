/*
 * Reads a spine overlay file, mapped from disk or held in memory, checks it against the loaded
 * road graph and serves lookups of clusters, candidates and cluster adjacency. The file is a
 * header, a cluster table, the clusters' member lists, a portal table, a candidate table and, at
 * an aligned offset, the adjacency lists; each section after the cluster table starts where the
 * one before ends. decode checks every section before it builds anything. The overlay keeps the
 * bytes alive because member lists are read from them on demand. Lookups give nothing, or an empty
 * list, for an index out of range.
 */
#include "spine_overlay/overlay.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "common/file_mapping.hpp"
#include "common/little_endian.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace spine_overlay {
namespace {

using Bytes = std::span<const std::byte>;
using common::Error;
using common::Result;
using common::Status;

// Offsets and lengths come from the file, so a sum that would wrap is held at the maximum, which
// then fails every range check instead of pointing back into the file.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

// The `length` bytes at `offset`, or nothing when they do not all lie
// inside `bytes`. Every read of file contents goes through here.
std::optional<Bytes> section(Bytes bytes, std::uint64_t offset, std::uint64_t length) noexcept {
  // Checked without adding offset and length, which could wrap. Example: in 100 bytes, offset 90
  // with length 20 fails because 20 > 10.
  if (offset > bytes.size() || length > bytes.size() - offset) {
    return std::nullopt;
  }
  return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

// Record `index` of a table whose size was checked by `section`.
template <std::size_t RecordSize>
std::span<const std::byte, RecordSize> record(Bytes table, std::size_t index) noexcept {
  // The index must lie inside a table that section accepted at count times RecordSize bytes.
  return table.subspan(index * RecordSize).first<RecordSize>();
}

std::uint32_t u32_at(std::span<const std::byte, 4> bytes) noexcept {
  return common::load_le<std::uint32_t>(bytes.data());
}

// Magic first, then version, then graph counts, so a foreign file is named as such before its
// version is judged; an overlay built for another graph is refused.
Status check_header(const Header& header, GraphCounts graph) {
  if (header.magic != kMagic) {
    return Error("spine overlay: bad magic (expected SPIN)");
  }
  if (header.version != kFormatVersion) {
    return Error("spine overlay: unsupported format version " + std::to_string(header.version));
  }
  if (header.graph != graph) {
    return Error("spine overlay does not match loaded graph (overlay nodes " +
                 std::to_string(header.graph.node_count) + " edges " +
                 std::to_string(header.graph.edge_count) + ", graph " + std::to_string(graph.node_count) +
                 " " + std::to_string(graph.edge_count) + ")");
  }
  return {};
}

Result<Header> read_header(Bytes bytes, GraphCounts graph) {
  const auto header_bytes = section(bytes, 0, kHeaderSize);
  if (!header_bytes) {
    return Error("spine overlay file too small");
  }
  const Header header = decode_header(header_bytes->first<kHeaderSize>());
  if (auto checked = check_header(header, graph); !checked) {
    return std::move(checked).error();
  }
  return header;
}

struct ClusterTable {
  std::vector<ClusterCoordinate> coordinates;
  std::vector<MemberRange> member_ranges;
  std::uint64_t members_end = 0;   // M: the largest end of any member list
  std::uint64_t listed_bytes = 0;  // the lengths of all member lists together
};

Result<ClusterTable> read_cluster_table(Bytes bytes, std::uint32_t cluster_count) {
  // The count is widened to 64 bits before multiplying, so a large count fails the bounds check
  // rather than wrapping.
  const auto table = section(bytes, kHeaderSize, std::uint64_t{cluster_count} * kClusterRecordSize);
  if (!table) {
    return Error("spine overlay: truncated cluster table");
  }
  ClusterTable clusters;
  clusters.coordinates.reserve(cluster_count);
  clusters.member_ranges.reserve(cluster_count);
  for (std::size_t i = 0; i < cluster_count; ++i) {
    const ClusterRecord cluster = decode_cluster(record<kClusterRecordSize>(*table, i));
    // The end saturates, so a huge offset or count gives an end past the file, which
    // check_members_section refuses.
    const std::uint64_t end =
        saturating_add(cluster.member_offset, std::uint64_t{cluster.member_count} * kMemberSize);
    clusters.coordinates.push_back({cluster.latitude, cluster.longitude});
    clusters.member_ranges.push_back({cluster.member_offset, end});
    clusters.members_end = std::max(clusters.members_end, end);
    clusters.listed_bytes = saturating_add(clusters.listed_bytes, end - cluster.member_offset);
  }
  return clusters;
}

Status check_members_section(const ClusterTable& clusters, std::size_t file_size) {
  if (clusters.members_end > file_size) {
    return Error("spine overlay: cluster members out of range");
  }
  const std::uint64_t table_end = kHeaderSize + clusters.coordinates.size() * kClusterRecordSize;
  // The portal table starts at members_end, so that offset may not lie before the end of the
  // cluster table; an overlay with no clusters is refused as well.
  if (clusters.coordinates.empty() || clusters.members_end < table_end) {
    return Error("spine overlay: invalid members section");
  }
  // The node-to-cluster map takes one entry per listed member. Lists that
  // lie side by side in the file cannot list more bytes than it holds;
  // lists that share their bytes could make a small file list billions of
  // members, so they are refused.
  if (clusters.listed_bytes > file_size) {
    // Example: two clusters that both list the same 1000 bytes list 2000 bytes together, which is
    // refused in a 1500-byte file.
    return Error("spine overlay: cluster member lists overlap (" + std::to_string(clusters.listed_bytes) +
                 " member bytes listed in a file of " + std::to_string(file_size) + " bytes)");
  }
  return {};
}

// Checking the whole table at once fails exactly when checking record by
// record would, and keeps a huge count from reserving memory.
Result<std::vector<Portal>> read_portals(Bytes bytes, std::uint64_t offset, std::uint32_t portal_count) {
  const auto table = section(bytes, offset, std::uint64_t{portal_count} * kPortalRecordSize);
  if (!table) {
    return Error("spine overlay: truncated portals");
  }
  std::vector<Portal> portals;
  // The reserve follows the bounds check, so the file's size limits it.
  portals.reserve(portal_count);
  for (std::size_t i = 0; i < portal_count; ++i) {
    portals.push_back(decode_portal(record<kPortalRecordSize>(*table, i)));
  }
  return portals;
}

Result<std::vector<Candidate>> read_candidates(Bytes bytes, std::uint64_t offset,
                                               std::uint32_t candidate_count) {
  const auto table = section(bytes, offset, std::uint64_t{candidate_count} * kCandidateRecordSize);
  if (!table) {
    return Error("spine overlay: truncated candidate records");
  }
  std::vector<Candidate> candidates;
  candidates.reserve(candidate_count);
  for (std::size_t i = 0; i < candidate_count; ++i) {
    candidates.push_back(decode_candidate(record<kCandidateRecordSize>(*table, i)));
  }
  return candidates;
}

// The macro search adds candidate costs and keeps a cluster's cost only when
// it goes down: a negative cost lets it go down forever around a cycle, and
// a NaN compares false everywhere. Such a candidate is refused here.
Status check_candidate_costs(const std::vector<Candidate>& candidates) {
  // The first bad cost ends the check, naming the candidate and which of its costs failed.
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const Candidate& candidate = candidates[index];
    const std::pair<std::string_view, float> costs[] = {{"shortest-distance", candidate.car_distance_cost},
                                                        {"travel-time", candidate.car_time_cost},
                                                        {"EV", candidate.ev_cost}};
    for (const auto& [name, cost] : costs) {
      // Written as a negated comparison so that NaN, which compares false, fails too.
      if (!(cost >= 0.0F)) {
        return Error(
            fmt::format("spine overlay: candidate {} has a negative or NaN {} cost ({})", index, name, cost));
      }
    }
  }
  return {};
}

// Cluster c's pairs are pairs[begin[c]] up to but not including pairs[begin[c + 1]].
struct Adjacency {
  std::vector<AdjacencyPair> pairs;
  std::vector<std::size_t> begin;  // cluster_count + 1 entries
};

Result<Adjacency> read_adjacency(Bytes bytes, std::uint64_t offset, std::uint32_t cluster_count) {
  const auto count = section(bytes, offset, kAdjacencyCountSize);
  if (!count) {
    return Error("spine overlay: missing macro adjacency");
  }
  if (const std::uint32_t listed = u32_at(count->first<4>()); listed != cluster_count) {
    return Error("spine overlay: macro adj cluster count mismatch " + std::to_string(listed) + " vs " +
                 std::to_string(cluster_count));
  }
  Adjacency adjacency;
  adjacency.begin.reserve(std::size_t{cluster_count} + 1);
  adjacency.begin.push_back(0);
  std::uint64_t cursor = offset + kAdjacencyCountSize;
  // Each cluster's list is a 4-byte count followed by its pairs, read in cluster order; cursor
  // only moves past bytes a successful section call covered, so it never runs past the file.
  for (std::uint32_t cluster = 0; cluster < cluster_count; ++cluster) {
    const auto pair_count = section(bytes, cursor, kAdjacencyCountSize);
    if (!pair_count) {
      return Error("spine overlay: truncated macro adjacency");
    }
    const std::uint32_t n = u32_at(pair_count->first<4>());
    cursor += kAdjacencyCountSize;
    const auto list = section(bytes, cursor, std::uint64_t{n} * kAdjacencyPairSize);
    if (!list) {
      return Error("spine overlay: truncated macro adjacency pairs");
    }
    for (std::size_t i = 0; i < n; ++i) {
      // pairs is not reserved ahead because the total is known only at the end; each list is
      // bounds-checked before it is decoded.
      adjacency.pairs.push_back(decode_adjacency_pair(record<kAdjacencyPairSize>(*list, i)));
    }
    cursor += list->size();
    adjacency.begin.push_back(adjacency.pairs.size());
  }
  return adjacency;
}

// Consumers index per-cluster arrays with neighbour indices, so an overlay
// naming a cluster that does not exist is refused here rather than checked
// on every step of every search.
Status check_neighbours(const Adjacency& adjacency, std::uint32_t cluster_count) {
  for (std::uint32_t cluster = 0; cluster < cluster_count; ++cluster) {
    for (std::size_t i = adjacency.begin[cluster]; i < adjacency.begin[cluster + 1]; ++i) {
      // Candidate indices are not checked here: candidate() answers nothing for one out of range,
      // and the macro search prices that as blocked.
      const std::uint32_t neighbour = adjacency.pairs[i].neighbour_cluster;
      if (neighbour >= cluster_count) {
        return Error("spine overlay: macro adjacency of cluster " + std::to_string(cluster) +
                     " names cluster " + std::to_string(neighbour) + " of " + std::to_string(cluster_count));
      }
    }
  }
  return {};
}

std::vector<std::uint32_t> read_members(Bytes bytes, MemberRange range) {
  // A range outside the file gives no members; a trailing part shorter than one member is ignored.
  const auto list = section(bytes, range.begin, range.end - range.begin);
  if (!list) {
    return {};
  }
  std::vector<std::uint32_t> members;
  members.reserve(list->size() / kMemberSize);
  for (std::size_t at = 0; at + kMemberSize <= list->size(); at += kMemberSize) {
    members.push_back(u32_at(list->subspan(at).first<kMemberSize>()));
  }
  return members;
}

NodeClusterMap build_node_clusters(Bytes bytes, const std::vector<MemberRange>& ranges) {
  std::vector<NodeClusterMap::Entry> assignments;
  // Assignments are collected in cluster order, so a node listed by several clusters ends up in
  // the last of them, the one from_assignments keeps.
  for (std::uint32_t cluster = 0; cluster < ranges.size(); ++cluster) {
    for (const std::uint32_t node : read_members(bytes, ranges[cluster])) {
      assignments.push_back({node, cluster});
    }
  }
  return NodeClusterMap::from_assignments(std::move(assignments));
}

}  // namespace

common::Result<SpineOverlay> SpineOverlay::open(const std::filesystem::path& path, GraphCounts graph) {
  auto mapped = common::FileMapping::open(path);
  if (!mapped) {
    // The loader of the routing context puts "open spine overlay <path>"
    // in front of every error of the overlay, this one included.
    return mapped.error().system_error;
  }
  // The mapping is shared, so the spans into it stay valid as long as this overlay or any copy of
  // it lives.
  auto mapping = std::make_shared<const common::FileMapping>(std::move(mapped).value());
  const Bytes bytes = mapping->bytes();
  return decode(Storage{std::move(mapping), bytes}, graph);
}

common::Result<SpineOverlay> SpineOverlay::open(const std::filesystem::path& path,
                                                const tarnvel_routing::MappedGraph& graph) {
  return open(path, GraphCounts{.node_count = graph.node_count(), .edge_count = graph.edge_count()});
}

common::Result<SpineOverlay> SpineOverlay::from_bytes(std::vector<std::byte> bytes, GraphCounts graph) {
  auto buffer = std::make_shared<const std::vector<std::byte>>(std::move(bytes));
  // The view points into the heap buffer the shared pointer owns, so moving the pointer into
  // storage does not move the bytes.
  const Bytes view(*buffer);
  return decode(Storage{std::move(buffer), view}, graph);
}

// Each step returns the first error it meets; the overlay is filled in only after every check has
// passed.
common::Result<SpineOverlay> SpineOverlay::decode(Storage storage, GraphCounts graph) {
  const Bytes bytes = storage.bytes;
  auto header = read_header(bytes, graph);
  if (!header) {
    return std::move(header).error();
  }
  auto clusters = read_cluster_table(bytes, header->cluster_count);
  if (!clusters) {
    return std::move(clusters).error();
  }
  if (auto members = check_members_section(*clusters, bytes.size()); !members) {
    return std::move(members).error();
  }
  // The member lists end where the portals begin, and the candidates follow the portals directly.
  const std::uint64_t portals_offset = clusters->members_end;
  auto portals = read_portals(bytes, portals_offset, header->portal_count);
  if (!portals) {
    return std::move(portals).error();
  }
  const std::uint64_t candidates_offset = portals_offset + portals->size() * kPortalRecordSize;
  auto candidates = read_candidates(bytes, candidates_offset, header->candidate_count);
  if (!candidates) {
    return std::move(candidates).error();
  }
  if (auto costs = check_candidate_costs(*candidates); !costs) {
    return std::move(costs).error();
  }
  const std::uint64_t adjacency_offset =
      align_adjacency(candidates_offset + candidates->size() * kCandidateRecordSize);
  auto adjacency = read_adjacency(bytes, adjacency_offset, header->cluster_count);
  if (!adjacency) {
    return std::move(adjacency).error();
  }
  if (auto neighbours = check_neighbours(*adjacency, header->cluster_count); !neighbours) {
    return std::move(neighbours).error();
  }

  SpineOverlay overlay;
  overlay.coordinates_ = std::move(clusters->coordinates);
  overlay.portals_ = std::move(portals).value();
  overlay.candidates_ = std::move(candidates).value();
  overlay.adjacency_pairs_ = std::move(adjacency->pairs);
  overlay.adjacency_begin_ = std::move(adjacency->begin);
  // Built before member_ranges is moved out below, from bytes that storage still owns after its
  // move.
  overlay.node_clusters_ = build_node_clusters(bytes, clusters->member_ranges);
  overlay.member_ranges_ = std::move(clusters->member_ranges);
  overlay.storage_ = std::move(storage);
  overlay.graph_ = header->graph;
  overlay.cluster_count_ = header->cluster_count;
  return overlay;
}

std::optional<ClusterCoordinate> SpineOverlay::cluster_coordinate(std::uint32_t cluster) const noexcept {
  if (cluster >= coordinates_.size()) {
    return std::nullopt;
  }
  return coordinates_[cluster];
}

std::span<const AdjacencyPair> SpineOverlay::adjacency(std::uint32_t cluster) const noexcept {
  // begin holds cluster_count + 1 entries, so cluster + 1 is a valid index once this check passes.
  if (cluster >= cluster_count_) {
    return {};
  }
  const std::span<const AdjacencyPair> all(adjacency_pairs_);
  return all.subspan(adjacency_begin_[cluster], adjacency_begin_[cluster + 1] - adjacency_begin_[cluster]);
}

std::vector<std::uint32_t> SpineOverlay::cluster_members(std::uint32_t cluster) const {
  if (cluster >= member_ranges_.size()) {
    return {};
  }
  // Read from the stored bytes into a fresh vector on each call; only the node-to-cluster map is
  // built at load.
  return read_members(storage_.bytes, member_ranges_[cluster]);
}

std::optional<Candidate> SpineOverlay::candidate(std::uint32_t index) const noexcept {
  if (index >= candidates_.size()) {
    return std::nullopt;
  }
  return candidates_[index];
}

}  // namespace spine_overlay
