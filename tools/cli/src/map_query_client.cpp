/*
 * Makes the routing service's road-segment query and names gRPC status codes for the error
 * messages it shares with the EV routing calls. get_road_segments opens a plaintext channel and
 * stub per call and sets the deadline from the timeout. It returns the response, or an error
 * "CODE: message" with the method and server as context.
 */
#include "orvex_cli/map_query_client.hpp"

#include <array>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include "routing.grpc.pb.h"

namespace orvex_cli {

std::string status_code_name(grpc::StatusCode code) {
  // Indexed by the numeric value of grpc::StatusCode, which runs in this order from 0 (OK) to 16
  // (UNAUTHENTICATED).
  static constexpr std::array<const char*, 17> kNames = {
      "OK",        "CANCELLED",      "UNKNOWN",           "INVALID_ARGUMENT",   "DEADLINE_EXCEEDED",
      "NOT_FOUND", "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION",
      "ABORTED",   "OUT_OF_RANGE",   "UNIMPLEMENTED",     "INTERNAL",           "UNAVAILABLE",
      "DATA_LOSS", "UNAUTHENTICATED"};
  const auto index = static_cast<std::size_t>(code);
  if (index < kNames.size()) return kNames[index];
  // A code beyond the table is named by its number, e.g. "status 42".
  return "status " + std::to_string(static_cast<int>(code));
}

routing::GetRoadSegmentsRequest road_segments_request(const MapBox& box, int zoom) {
  routing::GetRoadSegmentsRequest request;
  request.set_min_latitude(box.min_latitude);
  request.set_min_longitude(box.min_longitude);
  request.set_max_latitude(box.max_latitude);
  request.set_max_longitude(box.max_longitude);
  request.set_zoom_level(zoom);
  return request;
}

common::Result<routing::GetRoadSegmentsResponse> get_road_segments(
    const std::string& server, const routing::GetRoadSegmentsRequest& request,
    std::chrono::milliseconds timeout) {
  const auto stub =
      routing::RoutingService::NewStub(grpc::CreateChannel(server, grpc::InsecureChannelCredentials()));
  grpc::ClientContext context;
  // The deadline is a point in time, so the timeout bounds the whole call and not only the wait
  // for the answer.
  context.set_deadline(std::chrono::system_clock::now() + timeout);
  routing::GetRoadSegmentsResponse response;
  const grpc::Status status = stub->GetRoadSegments(&context, request, &response);
  if (!status.ok()) {
    return common::Error(status_code_name(status.error_code()) + ": " + status.error_message())
        .with_context("GetRoadSegments on " + server);
  }
  return response;
}

}  // namespace orvex_cli
