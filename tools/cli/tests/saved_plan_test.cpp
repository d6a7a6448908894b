/*
 * Tests the saved-plan round trip: a route plan is written out by saved_plan_json and read back by
 * parse_saved_plan or read_saved_plan, and text or files that are not a plan are refused. Errors
 * from reading a file are checked to name the file they came from.
 */
#include "orvex_cli/saved_plan.hpp"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <gmock/gmock.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "common/error.hpp"
#include "plan_fixture.hpp"

namespace orvex_cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(SavedPlanTest, APlanReadsBackAsItWasSaved) {
  orvex_router::PlanRouteResponse plan = testing::charging_trip();
  plan.add_osm_node_ids(-4'000'000'000'123);  // 64-bit ids travel as JSON strings
  plan.add_segment_max_speed_kmh(130);
  // A NaN total time checks that a value JSON cannot write as a number still comes back as NaN.
  plan.set_total_time_s(std::numeric_limits<double>::quiet_NaN());
  const std::string json = saved_plan_json(plan);
  EXPECT_THAT(json, HasSubstr("\"total_distance_m\": 3100"));
  const auto read = parse_saved_plan(json);
  ASSERT_TRUE(read.ok()) << common::to_string(read.error());
  // NaN never equals itself, so the total time is checked here with isnan and then cleared on both
  // sides before the whole messages are compared field by field.
  EXPECT_TRUE(std::isnan(read->total_time_s()));
  orvex_router::PlanRouteResponse expected = plan;
  orvex_router::PlanRouteResponse actual = *read;
  expected.clear_total_time_s();
  actual.clear_total_time_s();
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(actual, expected));
}

// The inputs are empty text, text that is not JSON, a JSON array instead of an object, a field of
// the wrong type, and an object with only a few plan fields. Each one must give an error, not a
// default plan.
TEST(SavedPlanTest, WhatIsNotASavedPlanIsRefused) {
  for (const char* text : {"", "not json", "[1, 2]", R"({"total_distance_m": "far"})",
                           R"({"success": true, "route_polylines": []})"}) {
    EXPECT_FALSE(parse_saved_plan(text).ok()) << text;
  }
}

TEST(SavedPlanTest, FileErrorsSayWhichFile) {
  // The process id keeps test runs that happen at the same time out of each other's directories.
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("saved_plan_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  const std::string missing = (directory / "missing.json").string();
  const auto absent = read_saved_plan(missing);
  ASSERT_FALSE(absent.ok());
  EXPECT_THAT(common::to_string(absent.error()), StartsWith("read plan " + missing + ": "));

  const std::string broken = (directory / "broken.json").string();
  // The content is well-formed JSON but not a plan, so this checks that a parse failure gets the
  // same "read plan <path>: " prefix as a missing file.
  std::ofstream(broken) << "{\"legs\": 3}";
  const auto unreadable = read_saved_plan(broken);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_THAT(common::to_string(unreadable.error()), StartsWith("read plan " + broken + ": "));

  const std::string good = (directory / "good.json").string();
  std::ofstream(good) << saved_plan_json(testing::charging_trip());
  const auto read = read_saved_plan(good);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->total_distance_m(), 3100.0);
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace orvex_cli
