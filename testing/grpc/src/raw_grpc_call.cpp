/*
 * Drives one generic gRPC call through its own completion queue, one operation at a time: start,
 * write the single request, half-close, read until the stream ends, then finish. Each operation is
 * awaited before the next is issued, so the tags only label operations and are never checked. The
 * queue is shut down and drained before it goes out of scope.
 */
#include "orvex_testing/raw_grpc_call.hpp"

#include <cstdint>

#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/byte_buffer.h>

namespace orvex_testing {
namespace {

// Steps of the call, used as completion-queue tags.
enum class Step : std::intptr_t { start = 1, write, writes_done, read, finish };

// The enum value is stored as a pointer-sized integer for use as an opaque tag; it points to no
// memory.
void* tag_of(Step step) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(step)); }

// Waits for the one outstanding operation; whether it succeeded.
bool complete(grpc::CompletionQueue& queue) {
  void* tag = nullptr;
  bool ok = false;
  return queue.Next(&tag, &ok) && ok;
}

// Dump splits the buffer into slices, which are joined in order. If Dump fails, the message is
// recorded as empty.
std::string bytes_of(const grpc::ByteBuffer& buffer) {
  std::vector<grpc::Slice> slices;
  std::string bytes;
  if (!buffer.Dump(&slices).ok()) return bytes;
  for (const grpc::Slice& part : slices)
    bytes.append(reinterpret_cast<const char*>(part.begin()), part.size());
  return bytes;
}

}  // namespace

RawReply raw_grpc_call(const std::shared_ptr<grpc::Channel>& channel, const std::string& method,
                       const std::string& body, std::chrono::milliseconds timeout) {
  grpc::GenericStub stub(channel);
  grpc::CompletionQueue queue;
  grpc::ClientContext context;
  context.set_wait_for_ready(true);
  context.set_deadline(std::chrono::system_clock::now() + timeout);
  std::unique_ptr<grpc::GenericClientAsyncReaderWriter> stream = stub.PrepareCall(&context, method, &queue);
  stream->StartCall(tag_of(Step::start));
  // A failed start or write shows in the status that Finish returns.
  if (complete(queue)) {
    grpc::Slice slice(body);
    const grpc::ByteBuffer request(&slice, 1);
    stream->Write(request, tag_of(Step::write));
    complete(queue);
    stream->WritesDone(tag_of(Step::writes_done));
    complete(queue);
  }
  RawReply reply;
  // A failed Read marks the end of the response stream, for unary and streaming replies alike.
  for (;;) {
    grpc::ByteBuffer message;
    stream->Read(&message, tag_of(Step::read));
    if (!complete(queue)) break;
    reply.messages.push_back(bytes_of(message));
  }
  stream->Finish(&reply.status, tag_of(Step::finish));
  complete(queue);
  queue.Shutdown();
  void* ignored_tag = nullptr;
  bool ignored_ok = false;
  // After Shutdown, every remaining event has to be drained before the queue is destroyed.
  while (queue.Next(&ignored_tag, &ignored_ok)) {
  }
  return reply;
}

}  // namespace orvex_testing
