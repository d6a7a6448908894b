/*
 * Starts a gRPC server on one numeric address, but only after a throw-away bind shows that the
 * address can be bound. probe_bind turns the address into a sockaddr, binds and closes a socket,
 * and returns the system's error on failure. GrpcServer::start runs the probe first. It then turns
 * on the default health service and reflection, forbids port sharing, registers the given services
 * and builds the server, keeping the port the transport actually bound. wait and shutdown forward
 * to the held grpc::Server.
 */
#include "grpc_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <grpcpp/ext/proto_server_reflection_plugin.h>
#include <grpcpp/health_check_service_interface.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

namespace orvex_router_server {
namespace {

// Tries to bind the address with a throw-away socket, so that a failure
// carries the system's reason: the gRPC transport reports only that it failed.
common::Status probe_bind(const SocketAddress& address) {
  // Zeroed storage big enough for either family, so fields that are not set below stay zero.
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (address.is_ipv6) {
    auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&storage);
    ipv6->sin6_family = AF_INET6;
    ipv6->sin6_port = htons(address.port);
    inet_pton(AF_INET6, address.ip.c_str(), &ipv6->sin6_addr);
    ipv6->sin6_scope_id = address.scope_id;
    // bind gets the size of the structure that was filled in, not the size of the whole storage.
    length = sizeof(sockaddr_in6);
  } else {
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(&storage);
    ipv4->sin_family = AF_INET;
    ipv4->sin_port = htons(address.port);
    inet_pton(AF_INET, address.ip.c_str(), &ipv4->sin_addr);
    length = sizeof(sockaddr_in);
  }
  // The socket's family comes from the filled address, so it always matches the bind below.
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return common::system_error(errno);
  }
  const int enable = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &enable, sizeof(enable));
  const int result = ::bind(fd, reinterpret_cast<const sockaddr*>(&storage), length);
  // errno is saved before close, which may overwrite it.
  const int bind_errno = errno;
  ::close(fd);
  if (result != 0) {
    return common::system_error(bind_errno);
  }
  return {};
}

}  // namespace

common::Result<std::unique_ptr<GrpcServer>> GrpcServer::start(const SocketAddress& address,
                                                              const std::vector<grpc::Service*>& services) {
  const std::string target = address.to_string();
  const std::string context = "serve gRPC on " + target;
  if (auto probe = probe_bind(address); !probe.ok()) {
    return std::move(probe).error().with_context(context);
  }

  // Both are process-wide settings made before the builder exists, so this builder adds the health
  // and reflection services.
  grpc::EnableDefaultHealthCheckService(true);
  grpc::reflection::InitProtoReflectionServerBuilderPlugin();
  grpc::ServerBuilder builder;
  // A second server on the same port must fail to bind, not share it.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  // Stays 0 when the transport could not bind.
  int selected_port = 0;
  builder.AddListeningPort(target, grpc::InsecureServerCredentials(), &selected_port);
  for (grpc::Service* service : services) {
    builder.RegisterService(service);
  }
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  // Catches a failure that happens after the probe succeeded, for example when another process
  // took the port in between.
  if (!server || selected_port == 0) {
    return common::Error("the gRPC transport could not listen on the address").with_context(context);
  }
  // make_unique cannot reach the private constructor, so the object is made with new.
  return std::unique_ptr<GrpcServer>(new GrpcServer(std::move(server), selected_port));
}

void GrpcServer::wait() { server_->Wait(); }

void GrpcServer::shutdown() { server_->Shutdown(); }

}  // namespace orvex_router_server
