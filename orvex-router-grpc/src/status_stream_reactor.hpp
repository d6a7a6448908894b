#pragma once

#include <utility>

#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/server_callback.h>
#include <grpcpp/support/status.h>

namespace orvex_router {

// A server-streaming call answered with a status alone, without messages:
// an undecodable request, a refused call or a method without a handler.
class StatusStreamReactor final : public grpc::ServerWriteReactor<grpc::ByteBuffer> {
 public:
  explicit StatusStreamReactor(grpc::Status status) { Finish(std::move(status)); }

  void OnDone() override { delete this; }
};

}  // namespace orvex_router
