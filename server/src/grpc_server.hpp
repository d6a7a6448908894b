#pragma once

#include <memory>
#include <vector>

#include <grpcpp/server.h>

#include "common/result.hpp"
#include "socket_address.hpp"

namespace grpc {
class Service;
}

namespace orvex_router_server {

// A running gRPC server: the given services on one TCP address, plus the
// standard health service and server reflection.
class GrpcServer {
 public:
  // Binds `address` and starts serving. The services must outlive the server.
  static common::Result<std::unique_ptr<GrpcServer>> start(const SocketAddress& address,
                                                           const std::vector<grpc::Service*>& services);

  // The bound port (the chosen one when the address asked for port 0).
  int port() const noexcept { return port_; }
  // Blocks until the server is shut down.
  void wait();
  void shutdown();

 private:
  GrpcServer(std::unique_ptr<grpc::Server> server, int port) noexcept
      : server_(std::move(server)), port_(port) {}

  std::unique_ptr<grpc::Server> server_;
  int port_;
};

}  // namespace orvex_router_server
