/*
 * Runs a gRPC server for the GPS and vehicle telemetry streaming methods, each answered from its
 * own UpdateHub held by ComputeNodeServer. Each incoming stream call becomes a writer reactor from
 * the hub's open(), so anything later published to that hub reaches the client. start builds,
 * registers and binds in one step, and hands the server back only when a port was really bound.
 * The destructor shuts the server down with a deadline of now.
 */
#include "compute_node_sim/compute_node_server.hpp"

#include <chrono>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

namespace compute_node_sim {

class ComputeNodeServer::GpsService final : public navigation::GpsService::CallbackService {
 public:
  explicit GpsService(UpdateHub<navigation::GpsUpdate>& hub) : hub_(hub) {}
  // The request carries nothing that is used, so every client gets the same stream, starting with
  // the latest update if one was published.
  grpc::ServerWriteReactor<navigation::GpsUpdate>* StreamGps(
      grpc::CallbackServerContext* /*context*/, const navigation::StreamGpsRequest* /*request*/) override {
    return hub_.open();
  }

 private:
  UpdateHub<navigation::GpsUpdate>& hub_;
};

class ComputeNodeServer::TelemetryService final
    : public navigation::VehicleTelemetryService::CallbackService {
 public:
  explicit TelemetryService(UpdateHub<navigation::VehicleTelemetryUpdate>& hub) : hub_(hub) {}
  grpc::ServerWriteReactor<navigation::VehicleTelemetryUpdate>* StreamVehicleTelemetry(
      grpc::CallbackServerContext* /*context*/,
      const navigation::StreamVehicleTelemetryRequest* /*request*/) override {
    return hub_.open();
  }

 private:
  UpdateHub<navigation::VehicleTelemetryUpdate>& hub_;
};

// The services keep references to the hubs gps_ and telemetry_, so those hubs must outlive them.
ComputeNodeServer::ComputeNodeServer()
    : gps_service_(std::make_unique<GpsService>(gps_)),
      telemetry_service_(std::make_unique<TelemetryService>(telemetry_)) {}

common::Result<std::unique_ptr<ComputeNodeServer>> ComputeNodeServer::start(const std::string& address) {
  std::unique_ptr<ComputeNodeServer> node(new ComputeNodeServer());
  grpc::ServerBuilder builder;
  // port_ is filled in by BuildAndStart: with port 0 in the address it holds the free port that
  // was chosen, and it stays 0 when binding failed.
  builder.AddListeningPort(address, grpc::InsecureServerCredentials(), &node->port_);
  builder.RegisterService(node->gps_service_.get());
  builder.RegisterService(node->telemetry_service_.get());
  // Clients keep their connections alive with pings every 10 s or more,
  // also while a stream is quiet (a gap in a timeline).
  builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 10000);
  node->server_ = builder.BuildAndStart();
  // Either a missing server or a zero port means the address was not bound; the unbound node is
  // freed on return.
  if (!node->server_ || node->port_ == 0) {
    return common::Error("listen on " + address + ": the address cannot be bound");
  }
  return node;
}

ComputeNodeServer::~ComputeNodeServer() {
  if (server_) {
    // Open streams end at once (their clients see them cancelled).
    server_->Shutdown(std::chrono::system_clock::now());
  }
}

}  // namespace compute_node_sim
