/*
 * Holds the logging helpers that the feed loop templates call when a stream fails, ends or cannot
 * connect. There is one logger for the telemetry subscriber target, created on first use. A status
 * formatter turns a gRPC code into its upper-case name and adds the message when there is one. A
 * third helper picks the warning text for a failed connection attempt.
 */
#include "feed_loop.hpp"

#include <fmt/format.h>

#include "common/logging.hpp"

namespace orvex_router {
namespace {

// Maps each listed code to its enum name. Any value outside the list falls to the default and
// prints as UNKNOWN, the same text as the real UNKNOWN code.
std::string_view status_code_name(grpc::StatusCode code) {
  switch (code) {
    case grpc::StatusCode::OK:
      return "OK";
    case grpc::StatusCode::CANCELLED:
      return "CANCELLED";
    case grpc::StatusCode::UNKNOWN:
      return "UNKNOWN";
    case grpc::StatusCode::INVALID_ARGUMENT:
      return "INVALID_ARGUMENT";
    case grpc::StatusCode::DEADLINE_EXCEEDED:
      return "DEADLINE_EXCEEDED";
    case grpc::StatusCode::NOT_FOUND:
      return "NOT_FOUND";
    case grpc::StatusCode::ALREADY_EXISTS:
      return "ALREADY_EXISTS";
    case grpc::StatusCode::PERMISSION_DENIED:
      return "PERMISSION_DENIED";
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
      return "RESOURCE_EXHAUSTED";
    case grpc::StatusCode::FAILED_PRECONDITION:
      return "FAILED_PRECONDITION";
    case grpc::StatusCode::ABORTED:
      return "ABORTED";
    case grpc::StatusCode::OUT_OF_RANGE:
      return "OUT_OF_RANGE";
    case grpc::StatusCode::UNIMPLEMENTED:
      return "UNIMPLEMENTED";
    case grpc::StatusCode::INTERNAL:
      return "INTERNAL";
    case grpc::StatusCode::UNAVAILABLE:
      return "UNAVAILABLE";
    case grpc::StatusCode::DATA_LOSS:
      return "DATA_LOSS";
    case grpc::StatusCode::UNAUTHENTICATED:
      return "UNAUTHENTICATED";
    default:
      return "UNKNOWN";
  }
}

}  // namespace

// This is a function-local static, so the logger is fetched once, on first use, with thread-safe
// initialisation. Every later call returns the same pointer.
const std::shared_ptr<spdlog::logger>& feed_log() {
  static const std::shared_ptr<spdlog::logger> log = common::logging::logger("orvex_router::telemetry_sub");
  return log;
}

std::string describe_status(const grpc::Status& status) {
  const std::string_view name = status_code_name(status.error_code());
  // With no message only the name is returned, so a bare UNIMPLEMENTED status logs as
  // "UNIMPLEMENTED" and not as "UNIMPLEMENTED: ".
  if (status.error_message().empty()) {
    return std::string(name);
  }
  return fmt::format("{}: {}", name, status.error_message());
}

void log_connect_failure(const std::string& url, const FeedConnectFailure& failure) {
  // Only invalid_url gets its own wording. Every other kind, unreachable or stopped, uses the
  // connect text with the failure's reason.
  if (failure.kind == FeedConnectFailure::Kind::invalid_url) {
    feed_log()->warn("telemetry invalid URI {}: {}", url, failure.reason);
  } else {
    feed_log()->warn("telemetry connect to {}: {}", url, failure.reason);
  }
}

}  // namespace orvex_router
