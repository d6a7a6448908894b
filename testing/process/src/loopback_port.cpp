/*
 * Reserves a loopback TCP port by binding a socket to it and never listening, and reports the port
 * the kernel chose.
 */
#include "orvex_testing/loopback_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace orvex_testing {
namespace {

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string("loopback port: ") + what + ": " + std::strerror(errno));
}

}  // namespace

LoopbackPort::LoopbackPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (fd_ < 0) {
    fail("socket");
  }
  const int enable = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // the kernel picks a port no socket is bound to
  socklen_t length = sizeof(address);
  // SO_REUSEADDR must be set before bind to apply to this binding; it is what lets a server that
  // also sets it bind the same port later.
  if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &enable, sizeof(enable)) != 0 ||
      ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // close can change errno, so it is saved so that the thrown message gives the reason the
    // failing call had.
    const int saved = errno;
    ::close(fd_);
    errno = saved;
    fail("bind");
  }
  port_ = ntohs(address.sin_port);
}

// Closing the socket releases the port to the kernel.
LoopbackPort::~LoopbackPort() { ::close(fd_); }

std::string LoopbackPort::address() const { return "127.0.0.1:" + std::to_string(port_); }

}  // namespace orvex_testing
