#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex_testing {

// One log line taken apart: "<UTC timestamp> <LEVEL> <target>: <message>".
struct LogLine {
  std::string level;
  std::string target;
  std::string message;

  friend bool operator==(const LogLine&, const LogLine&) = default;
};

// Nullopt unless the line starts with a timestamp of the form
// "2026-12-12T13:37:06.123456Z" followed by level, target and message.
std::optional<LogLine> parse_log_line(std::string_view line);

// Every line of `text` that parses as a log line.
std::vector<LogLine> parse_log_lines(std::string_view text);

}  // namespace orvex_testing
