/*
 * Checks that a LoopbackPort's port is refused to an ordinary bind and to connections, yet a
 * server setting SO_REUSEADDR can bind and serve it, but only one.
 */
#include "orvex_testing/loopback_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace orvex_testing {
namespace {

// A TCP socket closed on scope exit.
class Socket {
 public:
  // A failed socket() leaves fd_ at -1, and every later call on it then reports that failure
  // through errno.
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { ::close(fd_); }

  void reuse_address() {
    const int enable = 1;
    ASSERT_EQ(::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &enable, sizeof(enable)), 0);
  }
  // 0 or the errno of bind.
  int bind_to(int port) { return result(::bind(fd_, to_address(port).sockaddr(), sizeof(sockaddr_in))); }
  int listen() { return result(::listen(fd_, 1)); }
  int connect_to(int port) {
    return result(::connect(fd_, to_address(port).sockaddr(), sizeof(sockaddr_in)));
  }

 private:
  struct Address {
    sockaddr_in in{};
    const ::sockaddr* sockaddr() const { return reinterpret_cast<const ::sockaddr*>(&in); }
  };
  static Address to_address(int port) {
    Address address;
    address.in.sin_family = AF_INET;
    address.in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.in.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
  }
  // Reads errno straight after the failing call, before anything else can change it.
  static int result(int status) { return status == 0 ? 0 : errno; }

  int fd_;
};

TEST(LoopbackPortTest, HeldAgainstOthersButOpenToAServerThatReusesTheAddress) {
  const LoopbackPort held;
  const LoopbackPort other;
  EXPECT_GT(held.port(), 0);
  EXPECT_NE(held.port(), other.port());
  EXPECT_EQ(held.address(), "127.0.0.1:" + std::to_string(held.port()));

  // Without SO_REUSEADDR, a bind to a port another socket holds fails even though that socket is
  // not listening.
  Socket intruder;  // binds as most programs do, without SO_REUSEADDR
  EXPECT_EQ(intruder.bind_to(held.port()), EADDRINUSE);

  Socket early_client;  // nobody listens yet
  // A socket that is bound but not listening refuses connections, so the client gets ECONNREFUSED.
  EXPECT_EQ(early_client.connect_to(held.port()), ECONNREFUSED);

  Socket server;  // binds as the gRPC server does
  server.reuse_address();
  ASSERT_EQ(server.bind_to(held.port()), 0);
  ASSERT_EQ(server.listen(), 0);
  Socket client;
  EXPECT_EQ(client.connect_to(held.port()), 0);

  Socket second_server;  // the port has its server now
  second_server.reuse_address();
  // Once one socket listens on the port, even a socket with SO_REUSEADDR cannot bind it, so a
  // second server cannot take a port that is already in use.
  EXPECT_EQ(second_server.bind_to(held.port()), EADDRINUSE);
}

}  // namespace
}  // namespace orvex_testing
