/*
 * Checks that OverlayWriter lays out a spine overlay image section by section and stores each
 * header, cluster, portal, candidate and adjacency field little-endian at its computed offset. It
 * also checks that the writer applies deliberate damage to an otherwise identical image, and that
 * it writes the image to disk or returns an error carrying errno. Every test starts from
 * sample_contents(), and offsets are checked both against OverlayLayout and as literal numbers.
 */
#include "spine_overlay/overlay_writer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/little_endian.hpp"
#include "sample_overlay.hpp"

namespace spine_overlay {
namespace {

using testing::sample_contents;

// Reads a little-endian T at a byte offset; the EXPECT_LE records a failure when the read would
// pass the end of the image.
template <typename T>
T field(const std::vector<std::byte>& file, std::uint64_t offset) {
  EXPECT_LE(offset + sizeof(T), file.size());
  return common::load_le<T>(file.data() + offset);
}

// The sample's sections: 64-byte header, 8 cluster records of 32 bytes,
// 25 member nodes, 2 portals of 24 bytes, 14 candidates of 48 bytes, then
// the adjacency at the next multiple of 8.
TEST(OverlayWriterTest, LaysOutTheSectionsBackToBack) {
  const OverlayLayout layout = OverlayWriter(sample_contents()).layout();
  EXPECT_EQ(layout.cluster_table, 64u);
  EXPECT_EQ(layout.members, 64u + 8 * 32);
  // Each list starts four bytes per member after the previous one. The steps of 12 mean three
  // members, and the one step of 16 (356 to 372) gives cluster 3 four members. That makes 25
  // nodes, so the members end at 320 + 100 = 420.
  EXPECT_EQ(layout.member_lists, (std::vector<std::uint64_t>{320, 332, 344, 356, 372, 384, 396, 408}));
  EXPECT_EQ(layout.portals, 420u);
  // Candidates start at 468 and end at 468 + 14 * 48 = 1140, which is rounded up to the next
  // multiple of 8.
  EXPECT_EQ(layout.candidates, 420u + 2 * 24);
  EXPECT_EQ(layout.adjacency, 1144u);  // candidates end at 1140
  // A four-byte cluster count precedes the lists. Each list is a four-byte pair count followed by
  // eight-byte pairs, so list 1 comes after list 0's count and its one pair.
  EXPECT_EQ(layout.adjacency_lists.front(), 1148u);
  EXPECT_EQ(layout.adjacency_lists[1], 1148u + 4 + 8);
  // 8 counts of 4 bytes plus 15 pairs of 8 bytes gives 1148 + 32 + 120 = 1300.
  EXPECT_EQ(layout.end, 1148u + 8 * 4 + 15 * 8);
}

TEST(OverlayWriterTest, WritesEveryFieldAtItsOffset) {
  const OverlayContents contents = sample_contents();
  const OverlayWriter writer(contents);
  const std::vector<std::byte> file = writer.bytes();
  const OverlayLayout layout = writer.layout();
  ASSERT_EQ(file.size(), layout.end);

  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 4), "SPIN");
  // Version 3 follows the magic, offsets 8 and 12 hold the sample's 100 and 250, and the cluster,
  // portal and candidate counts sit at 20, 24 and 28.
  EXPECT_EQ(field<std::uint32_t>(file, 4), 3u);
  EXPECT_EQ(field<std::uint32_t>(file, 8), 100u);
  EXPECT_EQ(field<std::uint32_t>(file, 12), 250u);
  EXPECT_EQ(field<std::uint32_t>(file, 20), 8u);
  EXPECT_EQ(field<std::uint32_t>(file, 24), 2u);
  EXPECT_EQ(field<std::uint32_t>(file, 28), 14u);

  // Cluster records are 32 bytes each from 64, with a four-byte member count at 8 and the
  // eight-byte member-list offset at 16. For cluster 3 that offset is 356, and its fourth member
  // is node 99.
  const std::uint64_t cluster3 = 64 + 3 * 32;
  EXPECT_EQ(field<float>(file, cluster3 + 0), contents.clusters[3].latitude);
  EXPECT_EQ(field<float>(file, cluster3 + 4), contents.clusters[3].longitude);
  EXPECT_EQ(field<std::uint32_t>(file, cluster3 + 8), 4u);
  EXPECT_EQ(field<std::uint64_t>(file, cluster3 + 16), 356u);
  EXPECT_EQ(field<std::uint32_t>(file, 356 + 3 * 4), 99u);

  const std::uint64_t portal1 = 420 + 24;
  EXPECT_EQ(field<std::uint32_t>(file, portal1 + 0), 1u);
  EXPECT_EQ(field<std::uint32_t>(file, portal1 + 8), 18u);
  EXPECT_EQ(field<std::uint32_t>(file, portal1 + 16), 2u);

  const Candidate& expected = contents.candidates[5];
  // Candidates start at 420 + 2 * 24 = 468. In each 48-byte record, nine four-byte fields fill
  // bytes 0 to 35 and the eight-byte toll mask sits at 40.
  const std::uint64_t candidate5 = 468 + 5 * 48;
  EXPECT_EQ(field<std::uint32_t>(file, candidate5 + 0), expected.source_cluster);
  EXPECT_EQ(field<std::uint32_t>(file, candidate5 + 4), expected.target_cluster);
  EXPECT_EQ(field<std::uint32_t>(file, candidate5 + 8), expected.entry_node);
  EXPECT_EQ(field<std::uint32_t>(file, candidate5 + 12), expected.exit_node);
  EXPECT_EQ(field<float>(file, candidate5 + 16), expected.car_distance_cost);
  EXPECT_EQ(field<float>(file, candidate5 + 20), expected.car_time_cost);
  EXPECT_EQ(field<float>(file, candidate5 + 24), expected.ev_cost);
  EXPECT_EQ(field<std::uint32_t>(file, candidate5 + 28), expected.source_portal);
  EXPECT_EQ(field<std::uint32_t>(file, candidate5 + 32), expected.target_portal);
  EXPECT_EQ(field<std::uint64_t>(file, candidate5 + 40), expected.toll_country_mask);

  EXPECT_EQ(field<std::uint32_t>(file, 1144), 8u);
  EXPECT_EQ(field<std::uint32_t>(file, 1148), 1u);      // cluster 0: one pair
  EXPECT_EQ(field<std::uint32_t>(file, 1148 + 4), 1u);  // neighbour 1
  EXPECT_EQ(field<std::uint32_t>(file, 1148 + 8), 0u);  // candidate 0
  // Later list starts depend on every earlier pair count, so they are taken from the layout;
  // cluster 7's list holds two pairs.
  EXPECT_EQ(field<std::uint32_t>(file, layout.adjacency_lists[7]), 2u);
  EXPECT_EQ(field<std::uint32_t>(file, layout.end - 4), 40u);
}

TEST(OverlayWriterTest, AppliesDamageToAnOtherwiseIntactFile) {
  const OverlayWriter writer(sample_contents());
  const std::vector<std::byte> intact = writer.bytes();
  const OverlayLayout layout = writer.layout();

  // Each damage item overwrites one field in place, so the size is unchanged. MemberOffset{2,
  // 5000} touches only cluster 2's offset at 64 + 2 * 32 + 16 = 144.
  const std::vector<std::byte> damaged = writer.bytes({
      damage::Magic{{'X', 'P', 'I', 'N'}},
      damage::Version{7},
      damage::ClusterCount{9},
      damage::PortalCount{10},
      damage::CandidateCount{11},
      damage::MemberOffset{2, 5000},
      damage::AdjacencyClusterCount{12},
  });
  ASSERT_EQ(damaged.size(), intact.size());
  EXPECT_EQ(damaged[0], std::byte{'X'});
  EXPECT_EQ(field<std::uint32_t>(damaged, 4), 7u);
  EXPECT_EQ(field<std::uint32_t>(damaged, 20), 9u);
  EXPECT_EQ(field<std::uint32_t>(damaged, 24), 10u);
  EXPECT_EQ(field<std::uint32_t>(damaged, 28), 11u);
  EXPECT_EQ(field<std::uint64_t>(damaged, 64 + 2 * 32 + 16), 5000u);
  EXPECT_EQ(field<std::uint64_t>(damaged, 64 + 1 * 32 + 16), layout.member_lists[1]);
  EXPECT_EQ(field<std::uint32_t>(damaged, layout.adjacency), 12u);
  // Everything past the header and the cluster table is as in the intact file
  // apart from the adjacency count.
  EXPECT_TRUE(std::equal(damaged.begin() + 320, damaged.begin() + 1144, intact.begin() + 320));
  // Bytes 1144 to 1147 are skipped because they hold the damaged adjacency count.
  EXPECT_TRUE(std::equal(damaged.begin() + 1148, damaged.end(), intact.begin() + 1148));

  const std::vector<std::byte> longer = writer.bytes({damage::TrailingBytes{5}});
  ASSERT_EQ(longer.size(), intact.size() + 5);
  EXPECT_TRUE(std::equal(intact.begin(), intact.end(), longer.begin()));

  // The first 100 bytes end partway through the cluster table.
  const std::vector<std::byte> cut = writer.bytes({damage::TruncateAt{100}});
  ASSERT_EQ(cut.size(), 100u);
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), intact.begin()));
}

TEST(OverlayWriterTest, WritesTheFileOrSaysWhyNot) {
  // The random seed in the name keeps runs with different seeds apart.
  const auto directory =
      std::filesystem::temp_directory_path() /
      ("overlay_writer_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(directory);
  const OverlayWriter writer(sample_contents());

  const auto path = directory / "sample.spin";
  const common::Status written = writer.write(path);
  ASSERT_TRUE(written.ok()) << common::to_string(written.error());
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::vector<std::byte> expected = writer.bytes();
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_EQ(std::memcmp(text.data(), expected.data(), text.size()), 0);

  // The directory "absent" is never created, so opening fails and the message carries errno 2,
  // ENOENT.
  const auto unwritable = directory / "absent" / "sample.spin";
  const common::Status failed = writer.write(unwritable);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(common::to_string(failed.error()),
            "write spine overlay " + unwritable.string() + ": No such file or directory (errno 2)");
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace spine_overlay
