/*
 * Tests FileMapping::open against real files in a temporary directory made for each test. It
 * covers a small file's bytes and size, moves by construction and by assignment, an empty file,
 * and failures at the open stage and the map stage.
 */
#include "common/file_mapping.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace common {
namespace {

class FileMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name joins the run's random seed and the test's name, so each test in a run
    // works in its own directory.
    directory_ = std::filesystem::temp_directory_path() /
                 ("file_mapping_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::filesystem::path write_file(const std::string& name, const std::string& content) {
    const auto path = directory_ / name;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before open() maps it.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::filesystem::path directory_;
};

TEST_F(FileMappingTest, MapsTheWholeFile) {
  auto mapping = FileMapping::open(write_file("data.bin", "TRNV\x07"));
  ASSERT_TRUE(mapping.ok());
  ASSERT_EQ(mapping->size(), 5u);
  EXPECT_EQ(mapping->bytes()[0], std::byte{'T'});
  EXPECT_EQ(mapping->bytes()[4], std::byte{0x07});

  // Moving out of the Result and then move-assigning into a default-constructed mapping checks
  // that the size travels with each move and that the source is left at zero.
  FileMapping moved = std::move(mapping).value();
  EXPECT_EQ(moved.size(), 5u);
  FileMapping target;
  target = std::move(moved);
  EXPECT_EQ(target.size(), 5u);
  EXPECT_EQ(moved.size(), 0u);  // NOLINT(bugprone-use-after-move): moved-from state is specified
}

TEST_F(FileMappingTest, EmptyFileMapsToEmptySpan) {
  auto mapping = FileMapping::open(write_file("empty.bin", ""));
  ASSERT_TRUE(mapping.ok());
  EXPECT_TRUE(mapping->bytes().empty());
}

TEST_F(FileMappingTest, ReportsWhichStageFailed) {
  auto missing = FileMapping::open(directory_ / "absent.bin");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().stage, FileMappingError::Stage::open);
  EXPECT_EQ(missing.error().system_error.message(), "No such file or directory (errno 2)");

  // Opening the directory succeeds at open(), so the error is reported at the map stage with the
  // text for EISDIR.
  auto directory = FileMapping::open(directory_);
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.error().stage, FileMappingError::Stage::map);
  EXPECT_EQ(directory.error().system_error.message(), "Is a directory (errno 21)");
}

}  // namespace
}  // namespace common
