/*
 * Tests the text parsers for map boxes and points, and the helper that builds a box one map tile
 * wide around a point. parse_map_box and parse_map_point return a result that holds either the
 * parsed value or an error. The tests compare the error's common::to_string text exactly, so any
 * change to a message breaks them. tile_box_around takes a centre and a zoom level, and is checked
 * only through the spans and centre of the box it returns.
 */
#include "orvex_cli/map_box.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "common/error.hpp"

namespace orvex_cli {
namespace {

TEST(MapBoxTest, ReadsFourCornersAsGiven) {
  struct Case {
    const char* text;
    MapBox expected;
  };
  // Fields are trimmed of spaces and tabs and accept exponents in either case. They are kept in
  // the given order even when a minimum exceeds its maximum, as the inverted case shows.
  const Case cases[] = {
      {"47.1,9.5,47.2,9.6", {47.1, 9.5, 47.2, 9.6}},
      {" 47.1 , 9.5,\t47.2 ,9.6 ", {47.1, 9.5, 47.2, 9.6}},
      {"-33.9,-70.7,-33.3,-70.5", {-33.9, -70.7, -33.3, -70.5}},
      // An inverted box is the caller's to send; the server answers it.
      {"47.2,9.6,47.1,9.5", {47.2, 9.6, 47.1, 9.5}},
      {"1e1,0,2E1,5", {10.0, 0.0, 20.0, 5.0}},
  };
  for (const Case& c : cases) {
    const auto box = parse_map_box(c.text);
    ASSERT_TRUE(box.ok()) << c.text << ": " << common::to_string(box.error());
    EXPECT_EQ(box->min_latitude, c.expected.min_latitude) << c.text;
    EXPECT_EQ(box->min_longitude, c.expected.min_longitude) << c.text;
    EXPECT_EQ(box->max_latitude, c.expected.max_latitude) << c.text;
    EXPECT_EQ(box->max_longitude, c.expected.max_longitude) << c.text;
  }
}

TEST(MapBoxTest, RejectsAnythingButFourFiniteNumbers) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The messages show that each field is parsed before the count is checked. "1,2,3," splits into
  // four fields and fails on the empty last one, while "47.1,9.5,47.2" parses and then fails the
  // count. "1e999" overflows to infinity and is refused like nan and inf.
  const Case cases[] = {
      {"", "invalid box \"\": not a number: \"\""},
      {"47.1,9.5,47.2", "expected four numbers MIN_LAT,MIN_LON,MAX_LAT,MAX_LON, got \"47.1,9.5,47.2\""},
      {"1,2,3,4,5", "expected four numbers MIN_LAT,MIN_LON,MAX_LAT,MAX_LON, got \"1,2,3,4,5\""},
      {"1,2,3,", "invalid box \"1,2,3,\": not a number: \"\""},
      {"1,2,x,4", "invalid box \"1,2,x,4\": not a number: \"x\""},
      {"1,2,3.5.1,4", "invalid box \"1,2,3.5.1,4\": not a number: \"3.5.1\""},
      {"1,2,nan,4", "invalid box \"1,2,nan,4\": not a number: \"nan\""},
      {"1,inf,3,4", "invalid box \"1,inf,3,4\": not a number: \"inf\""},
      {"1,2,3,1e999", "invalid box \"1,2,3,1e999\": not a number: \"1e999\""},
  };
  for (const Case& c : cases) {
    const auto box = parse_map_box(c.text);
    ASSERT_FALSE(box.ok()) << c.text;
    EXPECT_EQ(common::to_string(box.error()), c.message);
  }
}

TEST(MapBoxTest, PointsAreTwoNumbers) {
  const auto point = parse_map_point(" 47.141, 9.5215");
  ASSERT_TRUE(point.ok()) << common::to_string(point.error());
  EXPECT_EQ(point->latitude, 47.141);
  EXPECT_EQ(point->longitude, 9.5215);
  // "47.1;9.5" is a single field that fails as a number, so it gets the number message rather than
  // the count message that "47.1" gets.
  const std::pair<const char*, const char*> refused[] = {
      {"47.1", "expected two numbers LAT,LON, got \"47.1\""},
      {"47.1,9.5,3", "expected two numbers LAT,LON, got \"47.1,9.5,3\""},
      {"47.1;9.5", "invalid point \"47.1;9.5\": not a number: \"47.1;9.5\""},
      {"47.1,", "invalid point \"47.1,\": not a number: \"\""},
  };
  for (const auto& [text, message] : refused) {
    const auto refusal = parse_map_point(text);
    ASSERT_FALSE(refusal.ok()) << text;
    EXPECT_EQ(common::to_string(refusal.error()), message);
  }
}

TEST(MapBoxTest, TileBoxIsOneTileWideAndAsTallInMetres) {
  // Zoom 10 gives 2^10 = 1024 tiles around the globe, so the box spans 360/1024 degrees of
  // longitude. At the equator its latitude span is the same number of degrees.
  const MapBox equator = tile_box_around({0.0, 10.0}, 10);
  EXPECT_DOUBLE_EQ(equator.max_longitude - equator.min_longitude, 360.0 / 1024.0);
  EXPECT_DOUBLE_EQ(equator.max_latitude - equator.min_latitude, 360.0 / 1024.0);
  EXPECT_DOUBLE_EQ((equator.min_longitude + equator.max_longitude) / 2.0, 10.0);

  const MapBox north = tile_box_around({60.0, 9.5}, 14);
  EXPECT_DOUBLE_EQ(north.max_longitude - north.min_longitude, 360.0 / 16384.0);
  // At 60° N a degree of longitude covers cos 60° = 0.5 of a degree of latitude on the ground. The
  // same height in metres therefore needs only half as many degrees of latitude.
  EXPECT_NEAR(north.max_latitude - north.min_latitude, 360.0 / 16384.0 / 2.0, 1e-12);
  EXPECT_DOUBLE_EQ((north.min_latitude + north.max_latitude) / 2.0, 60.0);

  // Zoom 40 yields the width of zoom 22, 360/2^22 degrees, so it is treated as zoom 22.
  const MapBox beyond = tile_box_around({0.0, 0.0}, 40);
  EXPECT_DOUBLE_EQ(beyond.max_longitude - beyond.min_longitude, 360.0 / std::ldexp(1.0, 22));
}

}  // namespace
}  // namespace orvex_cli
