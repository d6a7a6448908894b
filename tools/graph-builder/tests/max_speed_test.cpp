/*
 * Checks that parse_max_speed reads maxspeed tag values into whole km/h, including unit
 * conversion, special words and country zone codes.
 */
#include <optional>

#include <gtest/gtest.h>

#include "graph_builder/max_speed.hpp"

namespace graph_builder {
namespace {

// Converted values are rounded: 30 mph is 48.28, giving 48, and 10 knots is 18.52, giving 19.
// Values above 255 are capped at 255. "none", "signals", "variable" and DE:motorway give 0. An
// unknown country still gives 50 for "urban" but nothing for "rural".
TEST(MaxSpeedTest, TagValues) {
  const struct {
    const char* value;
    std::optional<SpeedKmh> kmh;
  } cases[] = {
      {"50", 50},
      {"50 km/h", 50},
      {"50kmh", 50},
      {"80 kph", 80},
      {" 30 ", 30},
      {"30 mph", 48},
      {"70mph", 113},
      {"10 knots", 19},
      {"none", 0},
      {"signals", 0},
      {"variable", 0},
      {"walk", 5},
      {"50;30", 50},
      {"300", 255},
      {"7.5", 8},
      {"AT:urban", 50},
      {"AT:rural", 100},
      {"AT:motorway", 130},
      {"CH:rural", 80},
      {"CH:motorway", 120},
      {"DE:motorway", 0},
      {"DE:living_street", 7},
      {"LI:rural", 80},
      {"FR:zone30", 30},
      {"XY:urban", 50},
      {"XY:rural", std::nullopt},
      {"fast", std::nullopt},
      {"50 m/s", std::nullopt},
      {"-20", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_max_speed(c.value), c.kmh) << '"' << c.value << '"';
  }
}

}  // namespace
}  // namespace graph_builder
