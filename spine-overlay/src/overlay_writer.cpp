/*
 * Builds the bytes of a spine overlay file from OverlayContents, optionally damaged on purpose,
 * and writes them to a path. layout() places the sections end to end: header, cluster table,
 * member lists, portals and candidates, then an aligned adjacency section of per-cluster lists.
 * bytes() folds the damage items into one Damage, allocates a zero-filled buffer of layout.end
 * bytes and fills it section by section through the format encoders. After that it can append
 * filler or cut the buffer short. write() opens the file, writes the whole buffer, closes it and
 * reports the first error.
 */
#include "spine_overlay/overlay_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "common/little_endian.hpp"

namespace spine_overlay {
namespace {

// The cast keeps the low 32 bits, so a size of 2^32 is stored as 0.
std::uint32_t count_of(std::size_t size) noexcept { return static_cast<std::uint32_t>(size); }

// The damage items gathered by what they change; a later item of the same
// kind replaces an earlier one.
struct Damage {
  std::optional<std::array<char, 4>> magic;
  std::optional<std::uint32_t> version;
  std::optional<std::uint32_t> cluster_count;
  std::optional<std::uint32_t> portal_count;
  std::optional<std::uint32_t> candidate_count;
  std::optional<damage::MemberOffset> member_offset;
  std::optional<std::uint32_t> adjacency_cluster_count;
  // A plain count rather than an optional, since zero extra bytes leaves the file unchanged.
  std::size_t trailing_bytes = 0;
  // Only shortens the file: bytes() ignores a size at or above the file's current length.
  std::optional<std::uint64_t> truncate_at;
};

// std::visit needs one overload here for each alternative of damage::Item. Each overload
// overwrites its slot, which is what makes the last item of a kind win.
struct Gather {
  Damage& damage;
  void operator()(const damage::Magic& item) const { damage.magic = item.bytes; }
  void operator()(const damage::Version& item) const { damage.version = item.version; }
  void operator()(const damage::ClusterCount& item) const { damage.cluster_count = item.count; }
  void operator()(const damage::PortalCount& item) const { damage.portal_count = item.count; }
  void operator()(const damage::CandidateCount& item) const { damage.candidate_count = item.count; }
  void operator()(const damage::MemberOffset& item) const { damage.member_offset = item; }
  void operator()(const damage::AdjacencyClusterCount& item) const {
    damage.adjacency_cluster_count = item.count;
  }
  // Replaced, not added: an item of 3 trailing bytes followed by one of 5 gives 5.
  void operator()(const damage::TrailingBytes& item) const { damage.trailing_bytes = item.count; }
  void operator()(const damage::TruncateAt& item) const { damage.truncate_at = item.size; }
};

Damage gather(const OverlayDamage& items) {
  Damage damage;
  for (const damage::Item& item : items) {
    std::visit(Gather{damage}, item);
  }
  return damage;
}

Header intact_header(const OverlayContents& contents) {
  return Header{
      .magic = kMagic,
      .version = kFormatVersion,
      .graph = contents.graph,
      .cluster_count = count_of(contents.clusters.size()),
      .portal_count = count_of(contents.portals.size()),
      .candidate_count = count_of(contents.candidates.size()),
  };
}

// Starts from the intact header so that only the fields named by the damage change. The graph
// counts are never damaged, and each magic char is converted to a byte unchanged.
Header damaged_header(const OverlayContents& contents, const Damage& damage) {
  Header header = intact_header(contents);
  if (damage.magic) {
    std::transform(damage.magic->begin(), damage.magic->end(), header.magic.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
  }
  header.version = damage.version.value_or(header.version);
  header.cluster_count = damage.cluster_count.value_or(header.cluster_count);
  header.portal_count = damage.portal_count.value_or(header.portal_count);
  header.candidate_count = damage.candidate_count.value_or(header.candidate_count);
  return header;
}

// Returns a view of exactly Size bytes at offset, the fixed-extent form the encoders require.
// offset + Size must not exceed the buffer size, since std::span does not check subspan or first
// at run time.
template <std::size_t Size>
std::span<std::byte, Size> at(std::vector<std::byte>& file, std::uint64_t offset) {
  return std::span<std::byte>(file).subspan(static_cast<std::size_t>(offset)).first<Size>();
}

void write_clusters(std::vector<std::byte>& file, const OverlayContents& contents,
                    const OverlayLayout& layout, const Damage& damage) {
  for (std::size_t i = 0; i < contents.clusters.size(); ++i) {
    const OverlayCluster& cluster = contents.clusters[i];
    ClusterRecord record{
        .latitude = cluster.latitude,
        .longitude = cluster.longitude,
        .member_count = count_of(cluster.members.size()),
        .member_offset = layout.member_lists[i],
    };
    // Only the pointer stored in the record is damaged. The member ids below still go to the
    // layout's offset, so the record points away from its real list.
    if (damage.member_offset && damage.member_offset->cluster == i) {
      record.member_offset = damage.member_offset->offset;
    }
    encode_cluster(at<kClusterRecordSize>(file, layout.cluster_table + i * kClusterRecordSize), record);
    for (std::size_t m = 0; m < cluster.members.size(); ++m) {
      common::store_le(at<kMemberSize>(file, layout.member_lists[i] + m * kMemberSize).data(),
                       cluster.members[m]);
    }
  }
}

void write_portals_and_candidates(std::vector<std::byte>& file, const OverlayContents& contents,
                                  const OverlayLayout& layout) {
  for (std::size_t i = 0; i < contents.portals.size(); ++i) {
    encode_portal(at<kPortalRecordSize>(file, layout.portals + i * kPortalRecordSize), contents.portals[i]);
  }
  for (std::size_t i = 0; i < contents.candidates.size(); ++i) {
    encode_candidate(at<kCandidateRecordSize>(file, layout.candidates + i * kCandidateRecordSize),
                     contents.candidates[i]);
  }
}

void write_adjacency(std::vector<std::byte>& file, const OverlayContents& contents,
                     const OverlayLayout& layout, const Damage& damage) {
  // A damaged total does not change how many lists follow: one is still written for each cluster.
  const std::uint32_t count = damage.adjacency_cluster_count.value_or(count_of(contents.clusters.size()));
  common::store_le(at<kAdjacencyCountSize>(file, layout.adjacency).data(), count);
  for (std::size_t i = 0; i < contents.clusters.size(); ++i) {
    const std::vector<AdjacencyPair>& pairs = contents.clusters[i].adjacency;
    const std::uint64_t list = layout.adjacency_lists[i];
    // Each cluster's list is its own pair count followed by its pairs.
    common::store_le(at<kAdjacencyCountSize>(file, list).data(), count_of(pairs.size()));
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      encode_adjacency_pair(at<kAdjacencyPairSize>(file, list + kAdjacencyCountSize + p * kAdjacencyPairSize),
                            pairs[p]);
    }
  }
}

// write may accept fewer bytes than asked, so the loop advances past what was written and sends
// the rest. A call interrupted by a signal (EINTR) is retried, and any other error ends the write.
common::Status write_all(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return common::system_error(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

// Sections start at kHeaderSize and follow one another with no gaps except before adjacency. For
// two clusters with 3 and 1 members, the member lists start at members and at members + 3 *
// kMemberSize, and portals start at members + 4 * kMemberSize.
OverlayLayout OverlayWriter::layout() const {
  OverlayLayout layout;
  layout.cluster_table = kHeaderSize;
  layout.members = layout.cluster_table + contents_.clusters.size() * kClusterRecordSize;
  std::uint64_t offset = layout.members;
  for (const OverlayCluster& cluster : contents_.clusters) {
    layout.member_lists.push_back(offset);
    offset += cluster.members.size() * kMemberSize;
  }
  layout.portals = offset;
  layout.candidates = layout.portals + contents_.portals.size() * kPortalRecordSize;
  // Only the adjacency section is aligned. The gap before it stays zero because bytes() starts
  // from a zero-filled buffer.
  layout.adjacency = align_adjacency(layout.candidates + contents_.candidates.size() * kCandidateRecordSize);
  // The first cluster's list starts after the section's total cluster count.
  offset = layout.adjacency + kAdjacencyCountSize;
  for (const OverlayCluster& cluster : contents_.clusters) {
    layout.adjacency_lists.push_back(offset);
    offset += kAdjacencyCountSize + cluster.adjacency.size() * kAdjacencyPairSize;
  }
  layout.end = offset;
  return layout;
}

std::vector<std::byte> OverlayWriter::bytes(const OverlayDamage& damage) const {
  const Damage gathered = gather(damage);
  const OverlayLayout layout = this->layout();
  // The vector is value-initialised, so every byte no encoder writes, such as alignment padding,
  // is zero.
  std::vector<std::byte> file(static_cast<std::size_t>(layout.end));
  encode_header(at<kHeaderSize>(file, 0), damaged_header(contents_, gathered));
  write_clusters(file, contents_, layout, gathered);
  write_portals_and_candidates(file, contents_, layout);
  write_adjacency(file, contents_, layout, gathered);
  // Filler is added after every section is written and before truncation, so a truncate size can
  // cut into the filler or into the sections.
  file.resize(file.size() + gathered.trailing_bytes, std::byte{0xA5});
  if (gathered.truncate_at && *gathered.truncate_at < file.size()) {
    file.resize(static_cast<std::size_t>(*gathered.truncate_at));
  }
  return file;
}

common::Status OverlayWriter::write(const std::filesystem::path& path, const OverlayDamage& damage) const {
  const std::vector<std::byte> file = bytes(damage);
  const auto failed = [&](int error_number) {
    return common::system_error(error_number).with_context("write spine overlay " + path.string());
  };
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the POSIX call takes the mode as a variadic argument
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The file was opened with O_TRUNC, so an existing file is emptied before any byte is written.
  if (fd < 0) {
    return failed(errno);
  }
  common::Status written = write_all(fd, file);
  // close runs even when writing failed, so the descriptor is released. errno is captured at once,
  // before later calls can change it.
  const int close_errno = ::close(fd) == 0 ? 0 : errno;
  // A write error takes precedence: a failed close is reported only when every byte was written.
  if (!written) {
    return std::move(written).error().with_context("write spine overlay " + path.string());
  }
  if (close_errno != 0) {
    return failed(close_errno);
  }
  return {};
}

}  // namespace spine_overlay
