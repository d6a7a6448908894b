#pragma once

#include <chrono>
#include <string>

#include <grpcpp/support/status.h>

#include "common/result.hpp"
#include "orvex_cli/map_box.hpp"
#include "routing.pb.h"

namespace orvex_cli {

// "UNAVAILABLE", "INTERNAL", ... for a gRPC status code.
std::string status_code_name(grpc::StatusCode code);

// The GetRoadSegments request for a box at a zoom level.
routing::GetRoadSegmentsRequest road_segments_request(const MapBox& box, int zoom);

// Calls GetRoadSegments on `server` (host:port, plain text) and waits at most
// `timeout` for the answer; a server that cannot be reached fails the call at
// once. A failed call is an error "GetRoadSegments on <server>" caused by
// "<CODE>: <message>".
common::Result<routing::GetRoadSegmentsResponse> get_road_segments(
    const std::string& server, const routing::GetRoadSegmentsRequest& request,
    std::chrono::milliseconds timeout);

}  // namespace orvex_cli
