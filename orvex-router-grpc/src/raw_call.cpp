/*
 * Implements the raw-body helpers. One joins a request's slices and decodes them into a message.
 * Another encodes a message into a single-slice buffer. A third checks whether a call that waited
 * for a worker has already been cancelled or passed its deadline.
 */
#include "raw_call.hpp"

#include <string>
#include <vector>

#include "orvex_router_grpc/wire_decode.hpp"

namespace orvex_router {

common::Result<void, grpc::Status> decode_request(const grpc::ByteBuffer& body,
                                                  google::protobuf::Message& request) {
  std::vector<grpc::Slice> slices;
  // An empty body may come as a buffer that was never filled.
  if (body.Valid() && !body.Dump(&slices).ok()) {
    return grpc::Status(grpc::StatusCode::INTERNAL, "the request body could not be read");
  }
  std::string bytes;
  // Slices are joined in order into one string because the decoder takes contiguous bytes. An
  // invalid buffer leaves slices empty, so zero bytes are decoded.
  for (const grpc::Slice& slice : slices) {
    bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
  }
  common::Status decoded = decode_message(bytes, request);
  if (!decoded.ok()) {
    // Decode failures are reported as INTERNAL, not INVALID_ARGUMENT, and carry the decoder's
    // error text.
    return grpc::Status(grpc::StatusCode::INTERNAL, common::to_string(decoded.error()));
  }
  return {};
}

grpc::ByteBuffer encode_message(const google::protobuf::Message& message) {
  const std::string bytes = message.SerializeAsString();
  // The serialized bytes go into one slice, so the resulting buffer is a single block.
  grpc::Slice slice(bytes);
  return grpc::ByteBuffer(&slice, 1);
}

std::optional<grpc::Status> call_already_ended(grpc::CallbackServerContext& context) {
  if (context.IsCancelled()) {
    return grpc::Status(grpc::StatusCode::CANCELLED, "the call was cancelled before planning started");
  }
  // Cancellation is checked first, so a call that is both cancelled and past its deadline reports
  // CANCELLED.
  if (context.deadline() <= std::chrono::system_clock::now()) {
    return grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "the deadline passed before planning started");
  }
  return std::nullopt;
}

grpc::Status unimplemented(const std::string& message) { return {grpc::StatusCode::UNIMPLEMENTED, message}; }

}  // namespace orvex_router
