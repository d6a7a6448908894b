/*
 * Implements two loopback TCP helpers for tests. SilentListener leaves connections in the kernel's
 * backlog and never reads them. FreezingProxy, on one background thread, pairs each accepted
 * client with a new connection to the target port and copies bytes both ways; after freeze it
 * stops copying but keeps every socket open, and it counts the client's PING frames. Only the
 * relay thread touches pairs_; other threads reach it through the frozen_ and stopping_ atomics, a
 * byte written to the wake pipe, and the ping count guarded by pings_mutex_. The constructor
 * starts the thread, and the destructor stops and joins it before closing the sockets.
 */
#include "loopback_sockets.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <utility>

namespace orvex_router::testing {
namespace {

// Address and port are stored in network byte order; port 0 asks bind for any free port.
sockaddr_in loopback_address(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// A listening socket on a free loopback port; its port in `port`.
int listen_on_loopback(int backlog, int& port) {
  // Binds to port 0, then reads back through getsockname the port the system assigned, which is
  // returned through `port`.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback_address(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::listen(fd, backlog);
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

// With a backlog of 16, up to that many connections complete in the kernel even though nothing
// ever calls accept.
SilentListener::SilentListener() { fd_ = listen_on_loopback(16, port_); }

SilentListener::~SilentListener() { ::close(fd_); }

// The wake pipe is created before the thread starts, because the relay polls it from its first
// pass.
FreezingProxy::FreezingProxy(int target_port) : target_port_(target_port) {
  listen_fd_ = listen_on_loopback(16, port_);
  static_cast<void>(::pipe2(wake_, O_CLOEXEC));
  thread_ = std::jthread([this] { relay(); });
}

// stopping_ is set and a byte is written so the blocked poll returns and the loop exits. The
// thread is joined before any descriptor is closed, so the relay never uses a closed descriptor.
FreezingProxy::~FreezingProxy() {
  stopping_ = true;
  const char byte = 0;
  static_cast<void>(::write(wake_[1], &byte, 1));
  thread_.join();
  for (const Pair& pair : pairs_) {
    ::close(pair.client);
    ::close(pair.server);
  }
  ::close(listen_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

// After the flag is set, the written byte wakes poll, so the next pass leaves the pair sockets out
// of the watch list; bytes already in the kernel stay unread.
void FreezingProxy::freeze() {
  frozen_ = true;
  const char byte = 0;
  static_cast<void>(::write(wake_[1], &byte, 1));
}

// The predicate guards against spurious wakeups; the result is false when `patience` runs out
// before `count` pings.
bool FreezingProxy::await_client_pings(std::size_t count, std::chrono::seconds patience) {
  std::unique_lock lock(pings_mutex_);
  return pinged_.wait_for(lock, patience, [&] { return client_pings_ >= count; });
}

// HTTP/2 from the client: a 24-byte preface, then frames of a 9-byte header
// (length 24 bits, type, flags, stream) and the payload. PING is type 6,
// its acknowledgement has flag 1.
void FreezingProxy::count_pings(Pair& pair, const std::string& passed) {
  constexpr std::size_t kPrefaceSize = 24;
  constexpr std::size_t kHeaderSize = 9;
  // Bytes are collected across reads, because a frame, or the preface, can arrive split over
  // several reads.
  pair.client_bytes += passed;
  // The preface is not a frame, so its 24 bytes are dropped once before parsing starts.
  if (!pair.preface_seen) {
    if (pair.client_bytes.size() < kPrefaceSize) {
      return;
    }
    pair.client_bytes.erase(0, kPrefaceSize);
    pair.preface_seen = true;
  }
  std::size_t pings = 0;
  // Only complete frames are consumed; a partial one stays buffered for the next call. For
  // example, a PING header giving length 8 needs 9 + 8 = 17 bytes buffered before the frame is
  // counted.
  while (pair.client_bytes.size() >= kHeaderSize) {
    const auto byte = [&](std::size_t i) {
      return static_cast<std::size_t>(static_cast<unsigned char>(pair.client_bytes[i]));
    };
    // The first three header bytes are the payload length, big-endian: bytes 0x00 0x00 0x08 give
    // 8.
    const std::size_t length = (byte(0) << 16) | (byte(1) << 8) | byte(2);
    if (pair.client_bytes.size() < kHeaderSize + length) {
      break;
    }
    // Only PINGs without the ACK flag are counted, so acknowledgements do not add to
    // client_pings_.
    if (byte(3) == 6 && (byte(4) & 1U) == 0) {
      ++pings;
    }
    pair.client_bytes.erase(0, kHeaderSize + length);
  }
  // Waiters are notified only when the count has actually grown.
  if (pings > 0) {
    const std::lock_guard lock(pings_mutex_);
    client_pings_ += pings;
    pinged_.notify_all();
  }
}

// Performs one read of up to 16 KiB and writes it all, looping because write may take less than
// asked. A read of 0 (end of stream) or an error returns false, which the caller treats as a
// closed side.
bool FreezingProxy::pass(int from, int to, std::string& passed) {
  std::array<char, 16384> buffer{};
  const ssize_t count = ::read(from, buffer.data(), buffer.size());
  if (count <= 0) {
    return false;
  }
  passed.assign(buffer.data(), static_cast<std::size_t>(count));
  ssize_t written = 0;
  while (written < count) {
    const ssize_t step = ::write(to, buffer.data() + written, static_cast<std::size_t>(count - written));
    if (step <= 0) {
      return false;
    }
    written += step;
  }
  return true;
}

// The watch list is rebuilt on every pass: the wake pipe at index 0, the listener at index 1, then
// the client and server of pair k at 2 + 2k and 3 + 2k, which is why index i maps back to
// pairs_[(i - 2) / 2].
void FreezingProxy::relay() {
  while (!stopping_) {
    std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    // frozen_ is read once per pass; while frozen, the pairs are not polled, so no bytes move but
    // no socket is closed.
    const bool relaying = !frozen_;
    if (relaying) {
      for (const Pair& pair : pairs_) {
        watched.push_back({pair.client, POLLIN, 0});
        watched.push_back({pair.server, POLLIN, 0});
      }
    }
    // A failed poll, such as one interrupted by a signal, simply starts the next pass.
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      continue;
    }
    // The wake byte is consumed so the next poll does not return at once for the same byte.
    if ((watched[0].revents & POLLIN) != 0) {
      char byte = 0;
      static_cast<void>(::read(wake_[0], &byte, 1));
    }
    // The proxy connects to the target synchronously for each accepted client; if either step
    // fails, both descriptors are closed and the client sees its connection end.
    if ((watched[1].revents & POLLIN) != 0) {
      const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in target = loopback_address(target_port_);
      if (client >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0) {
        pairs_.push_back({client, server, {}, false});
      } else {
        ::close(client);
        ::close(server);
      }
      continue;  // the pairs changed: poll again
    }
    // Pairs that are not carried into open_pairs are closed below, and open_pairs then replaces
    // pairs_.
    std::vector<Pair> open_pairs;
    for (std::size_t i = 2; i < watched.size(); i += 2) {
      Pair& pair = pairs_[(i - 2) / 2];
      std::string passed;
      bool client_ok = true;
      // POLLHUP is included so that a hung-up peer leads to a read that returns 0, and the pair is
      // closed.
      if ((watched[i].revents & (POLLIN | POLLHUP)) != 0) {
        client_ok = pass(pair.client, pair.server, passed);
        count_pings(pair, passed);
      }
      // Only the client-to-server direction goes through count_pings; the server's bytes reuse
      // `passed` without being counted.
      const bool server_ok =
          (watched[i + 1].revents & (POLLIN | POLLHUP)) == 0 || pass(pair.server, pair.client, passed);
      if (client_ok && server_ok) {
        open_pairs.push_back(std::move(pair));
      } else {
        // One side closed: close both, as a relay does.
        ::close(pair.client);
        ::close(pair.server);
      }
    }
    // While frozen, the watch list holds only the pipe and the listener, so the loop above never
    // runs and open_pairs is empty; this guard stops that empty list from replacing, and so
    // dropping, the frozen pairs.
    if (relaying) {
      pairs_ = std::move(open_pairs);
    }
  }
}

}  // namespace orvex_router::testing
