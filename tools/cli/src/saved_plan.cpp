/*
 * Writes a route plan as indented JSON that keeps the proto field names, and reads such JSON back
 * from a string or a file. Parse failures and I/O failures become errors, and read_saved_plan
 * prefixes those with "read plan" and the path.
 */
#include "orvex_cli/saved_plan.hpp"

#include <cerrno>
#include <fstream>
#include <iterator>

#include <google/protobuf/util/json_util.h>

#include "common/error.hpp"

namespace orvex_cli {

std::string saved_plan_json(const orvex_router::PlanRouteResponse& plan) {
  google::protobuf::util::JsonPrintOptions options;
  options.add_whitespace = true;
  options.preserve_proto_field_names = true;
  std::string json;
  // Printing a message the program built cannot fail.
  (void)google::protobuf::util::MessageToJsonString(plan, &json, options);
  return json;
}

common::Result<orvex_router::PlanRouteResponse> parse_saved_plan(std::string_view json) {
  orvex_router::PlanRouteResponse plan;
  google::protobuf::util::JsonParseOptions options;
  // A field the message does not define fails the whole parse rather than being dropped, so a file
  // that does not match the message is never half-loaded.
  options.ignore_unknown_fields = false;
  const auto status = google::protobuf::util::JsonStringToMessage(json, &plan, options);
  if (!status.ok()) {
    return common::Error(std::string(status.message()));
  }
  return plan;
}

common::Result<orvex_router::PlanRouteResponse> read_saved_plan(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // Opening failed, so errno reflects the failed open and becomes the error.
    return common::system_error(errno).with_context("read plan " + path);
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Reaching end of file sets eof, not bad, so a complete read passes. Only a stream error while
  // reading reports errno here.
  if (file.bad()) {
    return common::system_error(errno).with_context("read plan " + path);
  }
  auto plan = parse_saved_plan(text);
  if (!plan.ok()) {
    // Both the parse error and the I/O errors carry the same "read plan <path>" context.
    return std::move(plan).error().with_context("read plan " + path);
  }
  return plan;
}

}  // namespace orvex_cli
