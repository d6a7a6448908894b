#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <grpcpp/channel.h>
#include <grpcpp/support/status.h>

namespace orvex_testing {

// What a call returned: every response message as raw bytes, then the status.
struct RawReply {
  grpc::Status status;
  std::vector<std::string> messages;
};

// Sends `body` as the one request message of `method` ("/package.Service/Method")
// without encoding it, and collects every response message and the final
// status; serves unary and server-streaming methods alike. Waits for the
// channel to be ready, at most `timeout` for the whole call.
RawReply raw_grpc_call(const std::shared_ptr<grpc::Channel>& channel, const std::string& method,
                       const std::string& body, std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace orvex_testing
