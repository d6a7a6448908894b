#pragma once

#include <string>
#include <utility>

#include <google/protobuf/empty.pb.h>
#include <google/protobuf/message.h>
#include <grpcpp/server_context.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/server_callback.h>
#include <grpcpp/support/status.h>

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
