#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <google/protobuf/empty.pb.h>
#include <google/protobuf/message.h>
#include <grpcpp/server_context.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/server_callback.h>
#include <grpcpp/support/status.h>

#include "common/worker_pool.hpp"
#include "orvex_router_grpc/call_result.hpp"

namespace orvex_router {

// Helpers for methods registered with raw (undecoded) bodies, so that request
// decoding, and its error text, is ours rather than the framework's.

// Decodes a request body into `request`. A body that does not decode gives
// status INTERNAL with the decoder's text.
common::Result<void, grpc::Status> decode_request(const grpc::ByteBuffer& body,
                                                  google::protobuf::Message& request);

// The encoded form of a response or stream message.
grpc::ByteBuffer encode_message(const google::protobuf::Message& message);

// Answers one unary call: decodes its body as a `Request`, passes that to
// `handle` and answers with the response or the status that `handle` returns.
// `handle` is not called for a body that does not decode.
template <typename Request, typename Handle>
grpc::ServerUnaryReactor* serve_unary(grpc::CallbackServerContext* context, const grpc::ByteBuffer* body,
                                      grpc::ByteBuffer* response, Handle handle) {
  grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
  Request request;
  if (auto decoded = decode_request(*body, request); !decoded.ok()) {
    reactor->Finish(decoded.error());
    return reactor;
  }
  auto reply = handle(static_cast<const Request&>(request));
  if (!reply.ok()) {
    reactor->Finish(reply.error());
    return reactor;
  }
  *response = encode_message(*reply);
  reactor->Finish(grpc::Status::OK);
  return reactor;
}

// Why a call that waited for a worker is no longer worth running: its client
// has cancelled or its deadline has passed.
std::optional<grpc::Status> call_already_ended(grpc::CallbackServerContext& context);

// Answers one unary call like serve_unary, but runs `handle` on `pool`, so
// that the gRPC thread that received the call is free at once. A call whose
// client has cancelled, or whose deadline has passed, before a worker takes
// it up is answered without running `handle`. Without a pool, `handle` runs
// at once on the calling thread.
template <typename Request, typename Handle>
grpc::ServerUnaryReactor* serve_unary_on(common::WorkerPool* pool, grpc::CallbackServerContext* context,
                                         const grpc::ByteBuffer* body, grpc::ByteBuffer* response,
                                         Handle handle) {
  if (pool == nullptr) {
    return serve_unary<Request>(context, body, response, std::move(handle));
  }
  grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
  auto request = std::make_shared<Request>();
  if (auto decoded = decode_request(*body, *request); !decoded.ok()) {
    reactor->Finish(decoded.error());
    return reactor;
  }
  pool->post([context, reactor, response, request, handle = std::move(handle)]() mutable {
    if (auto ended = call_already_ended(*context)) {
      reactor->Finish(*ended);
      return;
    }
    auto reply = handle(static_cast<const Request&>(*request));
    if (!reply.ok()) {
      reactor->Finish(reply.error());
      return;
    }
    *response = encode_message(*reply);
    reactor->Finish(grpc::Status::OK);
  });
  return reactor;
}

// Answers one unary call with `status`, once its body has decoded as a `Request`.
template <typename Request>
grpc::ServerUnaryReactor* answer_after_decoding(grpc::CallbackServerContext* context,
                                                const grpc::ByteBuffer* body, grpc::ByteBuffer* response,
                                                grpc::Status status) {
  return serve_unary<Request>(
      context, body, response,
      [&status](const Request&) -> CallResult<google::protobuf::Empty> { return std::move(status); });
}

// UNIMPLEMENTED with the given message (empty by default).
grpc::Status unimplemented(const std::string& message = {});

}  // namespace orvex_router
