/*
 * Parses level filters and keeps one process-wide registry of loggers that all write through one
 * sink with one line format, guarded by a single mutex. logger() creates each target's logger
 * once, with the current sink and the filter's level for its name. install() replaces the filter
 * and sink, then re-points and re-levels every logger already created, so loggers made before or
 * after it agree. A standard-output sink is made on first need when none is installed.
 */
#include "common/logging.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace common::logging {
namespace {

// Only spaces and tabs are stripped; an all-blank input gives an empty view, which parse() skips
// as an empty part.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
  // Names match in any case, so "WARN" and "warn" parse alike; "warning" is a second spelling of
  // warn, and the table has no name for critical.
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const std::pair<std::string_view, spdlog::level::level_enum> kLevels[] = {
      {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},  {"info", spdlog::level::info},
      {"warn", spdlog::level::warn},   {"warning", spdlog::level::warn}, {"error", spdlog::level::err},
      {"off", spdlog::level::off}};
  for (const auto& [name, level] : kLevels) {
    if (lower == name) {
      return level;
    }
  }
  return std::nullopt;
}

bool is_valid_target(std::string_view target) {
  return !target.empty() && std::all_of(target.begin(), target.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == ':' || c == '-';
  });
}

// A directive covers the target itself or a target that continues with "::" after it:
// "orvex_router" covers "orvex_router::spine" but not "orvex_router_server".
bool target_covers(std::string_view directive, std::string_view target) {
  if (target.size() < directive.size() || target.substr(0, directive.size()) != directive) {
    return false;
  }
  return target.size() == directive.size() || target.substr(directive.size(), 2) == "::";
}

// Upper-case level names: "INFO", "WARN", ...
class UpperLevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& message, const std::tm&,
              spdlog::memory_buf_t& destination) override {
    static constexpr std::string_view kNames[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "ERROR", "OFF"};
    const std::string_view name = kNames[static_cast<std::size_t>(message.level)];
    destination.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<UpperLevelFlag>(); }
};

std::unique_ptr<spdlog::formatter> line_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  formatter->add_flag<UpperLevelFlag>('*');
  // %* is the upper-case level flag added just above, and %n is the logger's name, which is its
  // target.
  formatter->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %* %n: %v");
  return formatter;
}

// The process-wide logging state: one sink shared by all targets' loggers.
struct Registry {
  std::mutex mutex;
  LevelFilter filter = LevelFilter::info();
  spdlog::sink_ptr sink;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;

  spdlog::sink_ptr current_sink() {
    if (!sink) {
      sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
      sink->set_formatter(line_formatter());
    }
    return sink;
  }
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

// Directives are split on commas and trimmed, and empty parts are skipped. A filter with no
// directive at all, such as "" or " , ", gives nullopt, and so does any part that add_directive
// rejects.
std::optional<LevelFilter> LevelFilter::parse(std::string_view text) {
  LevelFilter filter;
  bool any_directive = false;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view part = trim(text.substr(0, comma));
    if (!part.empty()) {
      any_directive = true;
      if (!filter.add_directive(part)) {
        return std::nullopt;
      }
    }
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
  }
  if (!any_directive) {
    return std::nullopt;
  }
  return filter;
}

bool LevelFilter::add_directive(std::string_view directive) {
  const auto equals = directive.find('=');
  // A bare word is the default level when it names a level. Otherwise it is a target enabled at
  // trace, so "tarnvel_routing" alone shows everything under that target.
  if (equals == std::string_view::npos) {
    if (auto level = parse_level(directive)) {
      default_level_ = *level;
      return true;
    }
    if (!is_valid_target(directive)) {
      return false;
    }
    directives_.push_back({std::string(directive), spdlog::level::trace});
    return true;
  }
  const std::string_view target = trim(directive.substr(0, equals));
  const auto level = parse_level(trim(directive.substr(equals + 1)));
  if (!is_valid_target(target) || !level) {
    return false;
  }
  directives_.push_back({std::string(target), *level});
  return true;
}

LevelFilter LevelFilter::info() { return LevelFilter(); }

// A tie on length goes to the later directive because of >=, so a repeated target takes its last
// level. With "tarnvel_routing=error,tarnvel_routing::graph=trace", the target
// "tarnvel_routing::graph" matches both directives, and the 22-character one beats the
// 15-character one.
spdlog::level::level_enum LevelFilter::level_for(std::string_view target) const {
  spdlog::level::level_enum level = default_level_;
  std::size_t best_length = 0;
  for (const Directive& directive : directives_) {
    if (target_covers(directive.target, target) && directive.target.size() >= best_length) {
      best_length = directive.target.size();
      level = directive.level;
    }
  }
  return level;
}

LevelFilter filter_from_environment() { return filter_from_environment("info"); }

LevelFilter filter_from_environment(std::string_view unset_filter) {
  const char* text = std::getenv(kFilterVariable);
  // An unset variable falls back to unset_filter. A variable that is set but does not parse ends
  // at info, and so does an unset_filter that does not parse.
  return LevelFilter::parse(text != nullptr ? std::string_view(text) : unset_filter)
      .value_or(LevelFilter::info());
}

void install(const LevelFilter& filter, spdlog::sink_ptr sink) {
  Registry& state = registry();
  std::lock_guard lock(state.mutex);
  state.filter = filter;
  // A passed sink gets the same formatter, so its lines read like the default ones.
  if (sink) {
    sink->set_formatter(line_formatter());
  }
  state.sink = std::move(sink);
  // With a null sink, state.sink was just cleared, so this makes a fresh standard-output sink;
  // every existing logger then gets the active sink as its only sink.
  const spdlog::sink_ptr active = state.current_sink();
  for (auto& [target, target_logger] : state.loggers) {
    target_logger->sinks().assign(1, active);
    target_logger->set_level(filter.level_for(target));
  }
}

std::shared_ptr<spdlog::logger> logger(const std::string& target) {
  Registry& state = registry();
  std::lock_guard lock(state.mutex);
  if (auto found = state.loggers.find(target); found != state.loggers.end()) {
    return found->second;
  }
  auto created = std::make_shared<spdlog::logger>(target, state.current_sink());
  created->set_level(state.filter.level_for(target));
  // Flushing at trace level flushes after every logged line, so output is not held in a buffer.
  created->flush_on(spdlog::level::trace);
  state.loggers.emplace(target, created);
  return created;
}

}  // namespace common::logging
