/*
 * Tests the level filter and the logging it controls: parsing of default and per-target levels,
 * rejection of bad filters, the fallback rules for the environment variable, and the formatted
 * lines that reach an installed sink.
 */
#include "common/logging.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include "orvex_testing/log_line.hpp"

namespace common::logging {
namespace {

using spdlog::level::level_enum;

TEST(LevelFilterTest, ParsesDefaultAndTargetDirectives) {
  struct Case {
    std::string text;
    std::string target;
    level_enum expected;
  };
  // "orvex_router::spine_plan" and "orvex_router_server" fall to the default because they only
  // share a prefix with a directive. The cases also show that the longer of two nested directives
  // wins, that spaces around commas are trimmed, and that a bare target enables trace below it.
  const Case cases[] = {
      {"info", "orvex_router_server", level_enum::info},
      {"WARN", "tarnvel_routing::graph", level_enum::warn},
      {"warn,orvex_router::spine=debug", "orvex_router::spine", level_enum::debug},
      {"warn,orvex_router::spine=debug", "orvex_router::spine_plan", level_enum::warn},
      {"warn,orvex_router=debug", "orvex_router::grpc_service", level_enum::debug},
      {"warn,orvex_router=debug", "orvex_router_server", level_enum::warn},
      {"tarnvel_routing=error,tarnvel_routing::graph=trace", "tarnvel_routing::graph", level_enum::trace},
      {"tarnvel_routing=error,tarnvel_routing::graph=trace", "tarnvel_routing::router", level_enum::err},
      {"debug , orvex_router_server=off", "orvex_router_server", level_enum::off},
      {"tarnvel_routing", "tarnvel_routing::graph", level_enum::trace},
      {"tarnvel_routing", "spine_overlay", level_enum::info},
  };
  for (const Case& c : cases) {
    auto filter = LevelFilter::parse(c.text);
    ASSERT_TRUE(filter.has_value()) << c.text;
    EXPECT_EQ(filter->level_for(c.target), c.expected) << c.text << " for " << c.target;
  }
}

TEST(LevelFilterTest, RejectsFiltersItDoesNotUnderstand) {
  // The rejected filters are an empty and an all-blank filter, an unknown level name, an empty
  // target, a target with a space, and a level part that holds a second "=".
  for (const char* text : {"", " , ", "loud!", "orvex_router=loud", "=info", "a b=info", "x=info=debug"}) {
    EXPECT_FALSE(LevelFilter::parse(text).has_value()) << '"' << text << '"';
  }
}

TEST(LevelFilterTest, EnvironmentOrTheToolsOwnDefault) {
  // The variable's previous value is saved and restored at the end, so the environment is left as
  // it was found.
  const char* saved = std::getenv(kFilterVariable);
  const std::optional<std::string> previous =
      saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
  ::unsetenv(kFilterVariable);
  EXPECT_EQ(filter_from_environment().level_for("tool"), level_enum::info);
  EXPECT_EQ(filter_from_environment("warn").level_for("tool"), level_enum::warn);
  ::setenv(kFilterVariable, "debug", 1);
  EXPECT_EQ(filter_from_environment("warn").level_for("tool"), level_enum::debug);
  ::setenv(kFilterVariable, "not a filter!", 1);
  // A variable that is set but does not parse gives info, not the tool's own default.
  EXPECT_EQ(filter_from_environment("warn").level_for("tool"), level_enum::info);
  if (previous) {
    ::setenv(kFilterVariable, previous->c_str(), 1);
  } else {
    ::unsetenv(kFilterVariable);
  }
}

TEST(LoggingTest, LinesCarryUtcTimeLevelTargetAndMessage) {
  std::ostringstream captured;
  install(*LevelFilter::parse("info,logging_test::quiet=warn"),
          std::make_shared<spdlog::sinks::ostream_sink_mt>(captured));

  logger("logging_test::loud")->info("hello {}", 42);
  logger("logging_test::quiet")->info("suppressed");
  logger("logging_test::quiet")->warn("kept");
  // Debug is below the loud target's info level, so only two lines reach the sink, and the newline
  // count checks that.
  logger("logging_test::loud")->debug("below the filter");

  const std::string text = captured.str();
  using orvex_testing::LogLine;
  const std::vector<LogLine> expected = {{"INFO", "logging_test::loud", "hello 42"},
                                         {"WARN", "logging_test::quiet", "kept"}};
  EXPECT_EQ(orvex_testing::parse_log_lines(text), expected) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

  // Reinstalling with no sink sends loggers back to standard output and away from the local
  // stream, which goes out of scope.
  install(LevelFilter::info());
}

}  // namespace
}  // namespace common::logging
