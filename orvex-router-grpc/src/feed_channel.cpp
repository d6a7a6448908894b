#include "feed_channel.hpp"

#include <chrono>
#include <optional>

#include <fmt/format.h>
#include <grpc/grpc.h>
#include <grpcpp/alarm.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include "common/file_mapping.hpp"
#include "orvex_router_grpc/compute_node_url.hpp"

namespace orvex_router {
namespace {

// Certificate bundles of the system's trust store, by distribution.
constexpr const char* kSystemTrustStores[] = {
    "/etc/ssl/certs/ca-certificates.crt",  // Debian, Ubuntu
    "/etc/pki/tls/certs/ca-bundle.crt",    // Fedora, RHEL
    "/etc/ssl/cert.pem",                   // Alpine, BSDs
};

// The system's trust store as PEM text; empty (gRPC's own roots) when none
// of the known bundles exists.
std::string system_root_certificates() {
  for (const char* path : kSystemTrustStores) {
    if (auto bundle = common::FileMapping::open(path); bundle.ok()) {
      return std::string(reinterpret_cast<const char*>(bundle->data()), bundle->size());
    }
  }
  return {};
}

std::shared_ptr<grpc::ChannelCredentials> credentials_for(const ComputeNodeAddress& address) {
  if (!address.tls) {
    return grpc::InsecureChannelCredentials();
  }
  grpc::SslCredentialsOptions options;
  options.pem_root_certs = system_root_certificates();
  return grpc::SslCredentials(options);
}

enum class ChannelWait { ready, failed, timed_out, stopped };

// Ready, or failed for this attempt.
bool settled(grpc_connectivity_state state) {
  return state == GRPC_CHANNEL_READY || state == GRPC_CHANNEL_TRANSIENT_FAILURE ||
         state == GRPC_CHANNEL_SHUTDOWN;
}

// Waits for the channel to become ready or fail, on a completion queue of
// its own. An alarm bounds the wait, and a stop request cancels the alarm,
// which wakes the wait at once. The channel is released before the queue
// is drained: its destruction ends a state watch still pending.
ChannelWait wait_until_ready(std::shared_ptr<grpc::Channel>& channel, std::chrono::milliseconds timeout,
                             const std::stop_token& stop) {
  grpc::CompletionQueue queue;
  const auto deadline = std::chrono::system_clock::now() + timeout;
  int alarm_tag = 0;
  int watch_tag = 0;
  grpc::Alarm alarm;
  alarm.Set(&queue, deadline, &alarm_tag);
  std::optional<ChannelWait> outcome;
  bool watching = false;
  {
    const std::stop_callback cancel_on_stop(stop, [&alarm] { alarm.Cancel(); });
    grpc_connectivity_state state = channel->GetState(/*try_to_connect=*/true);
    while (!outcome) {
      if (state == GRPC_CHANNEL_READY) {
        outcome = ChannelWait::ready;
      } else if (settled(state)) {
        outcome = ChannelWait::failed;
      } else {
        if (!watching) {
          channel->NotifyOnStateChange(state, deadline, &queue, &watch_tag);
          watching = true;
        }
        void* tag = nullptr;
        bool ok = false;
        queue.Next(&tag, &ok);
        if (tag == &watch_tag) {
          watching = false;
          state = channel->GetState(/*try_to_connect=*/true);
          if (!ok && !settled(state)) {
            outcome = ChannelWait::timed_out;  // the watch reached the deadline
          }
        } else {
          // The alarm: it went off (the deadline) or was cancelled (stop).
          outcome = ok ? ChannelWait::timed_out : ChannelWait::stopped;
        }
      }
    }
  }
  alarm.Cancel();
  if (*outcome != ChannelWait::ready) {
    channel.reset();  // ends a pending watch (ready never leaves one pending)
  }
  queue.Shutdown();
  void* tag = nullptr;
  bool ok = false;
  while (queue.Next(&tag, &ok)) {
  }
  return *outcome;
}

}  // namespace

grpc::ChannelArguments feed_channel_arguments(const TelemetryFeedSettings& settings) {
  grpc::ChannelArguments arguments;
  arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, static_cast<int>(settings.keepalive_time.count()));
  arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, static_cast<int>(settings.keepalive_timeout.count()));
  // Pings only while a stream is open: a server's default policy counts
  // pings on a connection without calls as abuse.
  arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
  // The feed sends nothing after its request, so pings must not wait for
  // outgoing data frames.
  arguments.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
  // A connection of its own for each channel, so that each task's reconnect
  // really makes a new connection.
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return arguments;
}

common::Result<std::shared_ptr<grpc::Channel>, FeedConnectFailure> connect_feed_channel(
    const std::string& url, const TelemetryFeedSettings& settings, std::stop_token stop) {
  auto address = parse_compute_node_url(url);
  if (!address.ok()) {
    return FeedConnectFailure{FeedConnectFailure::Kind::invalid_url, common::to_string(address.error())};
  }
  grpc::ChannelArguments arguments = feed_channel_arguments(settings);
  if (address->tls) {
    // The certificate must name the host of the URL, also when the target
    // is an address ("localhost" is reached as 127.0.0.1).
    arguments.SetSslTargetNameOverride(address->host);
  }
  std::shared_ptr<grpc::Channel> channel =
      grpc::CreateCustomChannel(address->channel_target(), credentials_for(*address), arguments);
  switch (wait_until_ready(channel, settings.connect_timeout, stop)) {
    case ChannelWait::ready:
      return channel;
    case ChannelWait::failed:
      return FeedConnectFailure{FeedConnectFailure::Kind::unreachable, "connection failed"};
    case ChannelWait::timed_out:
      return FeedConnectFailure{FeedConnectFailure::Kind::unreachable,
                                fmt::format("no connection within {} ms", settings.connect_timeout.count())};
    case ChannelWait::stopped:
      break;
  }
  return FeedConnectFailure{FeedConnectFailure::Kind::stopped, "stopped"};
}

}  // namespace orvex_router
