#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <grpcpp/server.h>

#include "common/result.hpp"
#include "compute_node_sim/update_hub.hpp"
#include "navigation.grpc.pb.h"

namespace compute_node_sim {

// A stand-in compute node: a gRPC server offering GpsService/StreamGps and
// VehicleTelemetryService/StreamVehicleTelemetry to any number of clients.
class ComputeNodeServer {
 public:
  // Binds `address` (HOST:PORT; port 0 picks a free one) and serves.
  static common::Result<std::unique_ptr<ComputeNodeServer>> start(const std::string& address);
  ~ComputeNodeServer();
  ComputeNodeServer(const ComputeNodeServer&) = delete;
  ComputeNodeServer& operator=(const ComputeNodeServer&) = delete;

  int port() const noexcept { return port_; }
  UpdateHub<navigation::GpsUpdate>& gps() noexcept { return gps_; }
  UpdateHub<navigation::VehicleTelemetryUpdate>& telemetry() noexcept { return telemetry_; }

 private:
  class GpsService;
  class TelemetryService;
  ComputeNodeServer();

  UpdateHub<navigation::GpsUpdate> gps_;
  UpdateHub<navigation::VehicleTelemetryUpdate> telemetry_;
  std::unique_ptr<GpsService> gps_service_;
  std::unique_ptr<TelemetryService> telemetry_service_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
};

}  // namespace compute_node_sim
