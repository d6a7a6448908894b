/*
 * Turns a JSON document of the form {"events": [...]} into a list of TimelineEvent values. Each
 * event pairs a time in seconds with exactly one action: a GPS update, a telemetry update, a
 * stream drop or a stop. parse_timeline walks the array in order and passes each entry to
 * event_from with the previous event's time, so times never go backwards. event_from checks the
 * keys and hands the single action to action_from. Each error gains context on its way out, so it
 * reads like `event 3: "gps": expected an object`.
 */
#include "compute_node_sim/timeline.hpp"

#include <cmath>
#include <string>

#include <fmt/format.h>
#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>

#include "common/file_mapping.hpp"

namespace compute_node_sim {
namespace {

using nlohmann::json;

// The value is dumped to text and parsed by protobuf's JSON parser. With default options that
// parser rejects unknown field names and wrongly typed values, so a misspelt field fails instead
// of yielding an empty message.
template <typename Message>
common::Result<Message> message_from(const json& value) {
  if (!value.is_object()) {
    return common::Error("expected an object");
  }
  Message message;
  const auto status = google::protobuf::util::JsonStringToMessage(value.dump(), &message);
  if (!status.ok()) {
    return common::Error(std::string(status.message()));
  }
  return message;
}

// A non-string value becomes an empty string here. Like any string other than the three names, it
// falls through to the error.
common::Result<DropStreams> drop_from(const json& value) {
  const std::string which = value.is_string() ? value.get<std::string>() : std::string();
  if (which == "gps") {
    return DropStreams{true, false};
  }
  if (which == "telemetry") {
    return DropStreams{false, true};
  }
  if (which == "both") {
    return DropStreams{true, true};
  }
  return common::Error("\"drop\" must be \"gps\", \"telemetry\" or \"both\"");
}

// Lifts a Result of one action type into a Result of the action variant, passing any error through
// unchanged.
template <typename T>
common::Result<decltype(TimelineEvent::action)> as_action(common::Result<T> result) {
  if (!result.ok()) {
    return std::move(result).error();
  }
  return decltype(TimelineEvent::action)(std::move(result).value());
}

common::Result<decltype(TimelineEvent::action)> action_from(const std::string& key, const json& value) {
  if (key == "gps") {
    return as_action(message_from<navigation::GpsUpdate>(value));
  }
  if (key == "telemetry") {
    return as_action(message_from<navigation::VehicleTelemetryUpdate>(value));
  }
  if (key == "drop") {
    return as_action(drop_from(value));
  }
  // Only "stop" can reach this point, because event_from accepts no other action keys. Any value
  // other than JSON true, such as false, is refused.
  if (value != json(true)) {
    return common::Error("\"stop\" must be true");
  }
  return decltype(TimelineEvent::action)(StopSimulator{});
}

common::Result<TimelineEvent> event_from(const json& entry, double earliest_s) {
  if (!entry.is_object()) {
    return common::Error("expected an object");
  }
  const auto at = entry.find("at_s");
  // Non-numbers, NaN and infinities all count as missing.
  if (at == entry.end() || !at->is_number() || !std::isfinite(at->get<double>())) {
    return common::Error("\"at_s\" (seconds from the start) is missing");
  }
  const double at_s = at->get<double>();
  // Equal times are allowed, so several events can share one instant. The first event is compared
  // with 0, so a negative time fails.
  if (at_s < earliest_s) {
    return common::Error(fmt::format("\"at_s\" {} is before the previous event's {}", at_s, earliest_s));
  }
  std::string action_key;
  // nlohmann::json keeps object keys sorted. When an entry has two actions, the message therefore
  // names them in alphabetical order, for example "gps" before "stop".
  for (const auto& [key, value] : entry.items()) {
    if (key == "at_s") {
      continue;
    }
    if (key != "gps" && key != "telemetry" && key != "drop" && key != "stop") {
      return common::Error(fmt::format("unknown key \"{}\"", key));
    }
    if (!action_key.empty()) {
      return common::Error(fmt::format("both \"{}\" and \"{}\": one action per event", action_key, key));
    }
    action_key = key;
  }
  if (action_key.empty()) {
    return common::Error("no action (\"gps\", \"telemetry\", \"drop\" or \"stop\")");
  }
  auto action = action_from(action_key, entry.at(action_key));
  if (!action.ok()) {
    return std::move(action).error().with_context(fmt::format("\"{}\"", action_key));
  }
  return TimelineEvent{at_s, std::move(action).value()};
}

}  // namespace

common::Result<std::vector<TimelineEvent>> parse_timeline(std::string_view text) {
  // Parsing without exceptions returns a discarded value on malformed or truncated input instead
  // of throwing.
  const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) {
    return common::Error("not valid JSON");
  }
  const auto events = document.is_object() ? document.find("events") : document.end();
  if (!document.is_object() || events == document.end() || !events->is_array()) {
    return common::Error("expected an object with an \"events\" array");
  }
  std::vector<TimelineEvent> timeline;
  double earliest_s = 0.0;
  // An empty events array gives an empty timeline, not an error. For times 1 then 0.5, event 1
  // fails because 0.5 < 1.
  for (std::size_t i = 0; i < events->size(); ++i) {
    auto event = event_from((*events)[i], earliest_s);
    if (!event.ok()) {
      return std::move(event).error().with_context(fmt::format("event {}", i));
    }
    earliest_s = event->at_s;
    timeline.push_back(std::move(event).value());
  }
  return timeline;
}

common::Result<std::vector<TimelineEvent>> read_timeline(const std::filesystem::path& path) {
  auto file = common::FileMapping::open(path);
  if (!file.ok()) {
    // Keeps the mapping's system error, so the message carries the OS reason after the path.
    return common::Error("read timeline " + path.string(), std::move(file).error().system_error);
  }
  // The view points into the mapping, which lives only until this function returns. parse_timeline
  // builds owned events before then.
  const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  auto timeline = parse_timeline(text);
  if (!timeline.ok()) {
    return std::move(timeline).error().with_context("read timeline " + path.string());
  }
  return timeline;
}

}  // namespace compute_node_sim
