#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <grpcpp/server.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/server_callback.h>
#include <grpcpp/support/status.h>

#include "navigation.grpc.pb.h"

namespace orvex_router::testing {

// One streaming method of the fake compute node. It records the raw body of
// every call's request and lets the test write raw messages to the open
// call, end it, or refuse new calls.
class FakeStreamMethod {
 public:
  FakeStreamMethod() = default;
  FakeStreamMethod(const FakeStreamMethod&) = delete;
  FakeStreamMethod& operator=(const FakeStreamMethod&) = delete;

  // Waits (in real time, up to `patience`) until the `number`-th call
  // (from 1) has been made; its request body, or nullopt.
  std::optional<std::string> await_call(std::size_t number,
                                        std::chrono::seconds patience = std::chrono::seconds(60));
  // Waits until `count` calls have ended on the client's side (cancelled).
  bool await_cancelled(std::size_t count, std::chrono::seconds patience = std::chrono::seconds(60));
  std::size_t calls();

  // Writes a message to the latest open call. False when no call is open.
  bool send(const std::string& body);
  bool send(const google::protobuf::Message& message) { return send(message.SerializeAsString()); }
  // Ends the latest open call with `status`, after the messages sent so far.
  bool end(const grpc::Status& status);
  // New calls end at once with `status` (no headers, no messages); nullopt
  // serves them again.
  void refuse_calls_with(std::optional<grpc::Status> status);

  // The gRPC side: a reactor for a new call.
  grpc::ServerWriteReactor<grpc::ByteBuffer>* open(const grpc::ByteBuffer* request);

 private:
  class Writer;
  void forget(Writer* writer, bool cancelled);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> requests_;
  std::size_t cancelled_ = 0;
  Writer* open_ = nullptr;  // the latest call still open
  std::optional<grpc::Status> refusal_;
};

// An in-process compute node on a loopback port offering GpsService/StreamGps
// and VehicleTelemetryService/StreamVehicleTelemetry with raw bodies.
class FakeComputeNode {
 public:
  struct Options {
    int port = 0;  // 0: any free port
    bool offer_gps = true;
    bool offer_vehicle = true;
    // Accept keep-alive pings at any rate (a default server allows one per
    // five minutes while it sends nothing).
    bool tolerate_pings = false;
  };
  explicit FakeComputeNode(const Options& options);
  FakeComputeNode() : FakeComputeNode(Options{}) {}
  FakeComputeNode(const FakeComputeNode&) = delete;
  FakeComputeNode& operator=(const FakeComputeNode&) = delete;
  ~FakeComputeNode();

  int port() const noexcept { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  FakeStreamMethod& gps() noexcept { return gps_; }
  FakeStreamMethod& vehicle() noexcept { return vehicle_; }

 private:
  class GpsService;
  class VehicleService;

  FakeStreamMethod gps_;
  FakeStreamMethod vehicle_;
  std::unique_ptr<GpsService> gps_service_;
  std::unique_ptr<VehicleService> vehicle_service_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
};

}  // namespace orvex_router::testing
