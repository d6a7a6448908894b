/*
 * Splits log text into lines and takes each apart into level, target and message, keeping only
 * lines that begin with a timestamp of the exact microsecond UTC shape.
 */
#include "orvex_testing/log_line.hpp"

#include <cctype>

namespace orvex_testing {
namespace {

bool is_timestamp(std::string_view text) {
  // Each 'd' must be a digit and every other character must match literally; only the shape is
  // checked, so "9999-99-99T99:99:99.999999Z" passes.
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.ddddddZ";
  if (text.size() != kShape.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<LogLine> parse_log_line(std::string_view line) {
  const auto first_space = line.find(' ');
  if (first_space == std::string_view::npos || !is_timestamp(line.substr(0, first_space))) {
    return std::nullopt;
  }
  line.remove_prefix(first_space + 1);
  const auto second_space = line.find(' ');
  if (second_space == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view level = line.substr(0, second_space);
  line.remove_prefix(second_space + 1);
  // The target ends at the first ": ", so the message may itself contain ": ".
  const auto separator = line.find(": ");
  if (separator == std::string_view::npos) {
    return std::nullopt;
  }
  return LogLine{std::string(level), std::string(line.substr(0, separator)),
                 std::string(line.substr(separator + 2))};
}

// Splits on '\n'; a last line without a newline is still parsed, and empty or unparsable lines are
// skipped. For "A\nB" with only B well formed, the result holds B alone.
std::vector<LogLine> parse_log_lines(std::string_view text) {
  std::vector<LogLine> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (auto parsed = parse_log_line(text.substr(0, end))) {
      lines.push_back(std::move(*parsed));
    }
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace orvex_testing
