#pragma once

#include <grpcpp/support/status.h>

#include "common/result.hpp"

namespace orvex_router {

// What a gRPC method handler returns: the response, or the status that the
// client gets instead (for example INVALID_ARGUMENT for a malformed call).
template <typename Response>
using CallResult = common::Result<Response, grpc::Status>;

}  // namespace orvex_router
