#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

namespace common::logging {

// Name of the environment variable that holds the level filter.
inline constexpr const char* kFilterVariable = "ORVEX_ROUTER_LOG";

// A level filter such as "info" or "warn,orvex_router::spine=debug": a
// default level and per-target levels. A target directive applies to the
// target itself and to every target below it ("tarnvel_routing" covers
// "tarnvel_routing::graph"); the longest matching directive wins.
class LevelFilter {
 public:
  // Parses a filter; nullopt when any directive is not understood.
  static std::optional<LevelFilter> parse(std::string_view text);
  // The filter "info".
  static LevelFilter info();

  spdlog::level::level_enum level_for(std::string_view target) const;

 private:
  bool add_directive(std::string_view directive);

  struct Directive {
    std::string target;
    spdlog::level::level_enum level;
  };
  spdlog::level::level_enum default_level_ = spdlog::level::info;
  std::vector<Directive> directives_;
};

// The filter named by the environment, or "info" when the variable is
// absent or does not parse.
LevelFilter filter_from_environment();
// The same for tools that are quieter by default: `unset_filter` when the
// variable is absent, "info" when it does not parse.
LevelFilter filter_from_environment(std::string_view unset_filter);

// Sends every logger's events through `sink` under `filter`. Loggers
// created before and after the call follow it. Without a sink, events go
// to standard output. Lines read "<UTC timestamp> <LEVEL> <target>: <message>".
void install(const LevelFilter& filter, spdlog::sink_ptr sink = nullptr);

// The logger of one target (a module path such as "tarnvel_routing::graph").
// Cheap to call again; callers usually keep the result in a function-local static.
std::shared_ptr<spdlog::logger> logger(const std::string& target);

}  // namespace common::logging
