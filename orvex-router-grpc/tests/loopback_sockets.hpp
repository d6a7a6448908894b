#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvex_router::testing {

// A loopback port that takes TCP connections (the kernel completes them)
// but never answers: a peer that is there and says nothing.
class SilentListener {
 public:
  SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  ~SilentListener();
  int port() const noexcept { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A TCP relay on a loopback port to `target_port` for HTTP/2 clients. After
// `freeze` it stops passing bytes in either direction but keeps every
// connection open: to both ends the other side has gone silent, as after a
// cable is pulled. It counts the PING frames (not their acknowledgements)
// that clients send.
class FreezingProxy {
 public:
  explicit FreezingProxy(int target_port);
  FreezingProxy(const FreezingProxy&) = delete;
  FreezingProxy& operator=(const FreezingProxy&) = delete;
  ~FreezingProxy();

  int port() const noexcept { return port_; }
  void freeze();
  // Waits (in real time, up to `patience`) until clients have sent `count` pings.
  bool await_client_pings(std::size_t count, std::chrono::seconds patience);

 private:
  struct Pair {
    int client;
    int server;
    std::string client_bytes;  // client-to-server bytes not yet taken apart into frames
    bool preface_seen = false;
  };
  void relay();
  // Copies what is readable on `from` to `to`; false when `from` is closed.
  // Returns the bytes passed in `passed`.
  static bool pass(int from, int to, std::string& passed);
  void count_pings(Pair& pair, const std::string& passed);

  int target_port_;
  int listen_fd_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};  // a pipe: a byte written wakes the relay thread
  std::atomic<bool> frozen_{false};
  std::atomic<bool> stopping_{false};
  std::vector<Pair> pairs_;  // relay thread only
  std::mutex pings_mutex_;
  std::condition_variable pinged_;
  std::size_t client_pings_ = 0;  // guarded by pings_mutex_
  std::jthread thread_;
};

}  // namespace orvex_router::testing
